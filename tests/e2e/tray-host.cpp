// A test tray host on a private session bus: the services a desktop offers
// a tray program, small and honest, and a client that reads the item and
// clicks its menu as a panel would.
//
//   tray-host serve SERVICE... [--log FILE]
//       Offers the services until ended (SIGTERM). Services:
//         watcher            org.kde.StatusNotifierWatcher with a registered host
//         watcher-no-host    the watcher alone: a panel that is not up yet
//       FILE gets one line per event, "<epoch ms> <event> [detail]":
//       ready, item-registered, item-unregistered, new-icon, new-tooltip.
//   tray-host item       prints the registered item: title, menu, icon, status
//   tray-host menu       prints the exported menu, one "id label icon=yes|no" a line
//   tray-host click LABEL  AboutToShow, then Event "clicked" on that entry
//   tray-host activate   the host's primary activation (a left click)
//   tray-host add-host   a host registers with a watcher that had none
//
// The client commands take the last item registered, or with --pid PID the
// item of that process: a desktop's tray holds several.
//
// Every client call is bounded; a client exits 1 with a reason on stderr
// when there is no item or no answer. Add a service: one function that
// registers it, and its name in `services`.
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

// CallOrFail waits this long for each reply, so the bound is per call, not per command. "menu"
// without --pid makes four calls (the item list, the Menu property, AboutToShow, GetLayout) and
// can take up to 12 seconds.
constexpr int CallTimeoutMs = 3000;
// Used both as the bus name and as the interface name when the client calls the watcher.
const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");

// Stays null unless Serve meets --log, and LogEvent then does nothing. Once set, it is kept until
// the process ends.
QFile* eventLog = nullptr;

void LogEvent(const QString& event, const QString& detail = QString())
{
    if (eventLog == nullptr) {
        return;
    }
    QTextStream out(eventLog);
    out << QDateTime::currentMSecsSinceEpoch() << ' ' << event;
    if (!detail.isEmpty()) {
        out << ' ' << detail;
    }
    out << '\n';
    // The line leaves the buffers before LogEvent returns, so a script that polls the file sees
    // each event as soon as it has happened.
    out.flush();
    eventLog->flush();
}

// Being noreturn, it lets RegisteredItem and Click end in a failure without returning a value. The
// reason goes to stderr, so stdout carries only results.
[[noreturn]] void Fail(const QString& why)
{
    std::fprintf(stderr, "tray-host: %s\n", qPrintable(why));
    std::exit(1);
}

// ------------------------------------------------------------ the watcher

class Watcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

public:
    Watcher(QDBusConnection bus, bool withHost) : bus_(bus), hostRegistered_(withHost)
    {
        itemOwners_.setConnection(bus);
        itemOwners_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        // When a bus name loses its owner, all items under it go. The slash in the prefix matters:
        // without it the end of ":1.4" would also remove ":1.42/StatusNotifierItem".
        connect(&itemOwners_, &QDBusServiceWatcher::serviceUnregistered, this,
                [this](const QString& service) {
                    for (auto it = items_.begin(); it != items_.end();) {
                        if (it->startsWith(service + QLatin1Char('/'))) {
                            LogEvent(QStringLiteral("item-unregistered"), *it);
                            emit StatusNotifierItemUnregistered(*it);
                            // erase gives the iterator of the next item, so the loop steps forward
                            // itself only when it keeps one.
                            it = items_.erase(it);
                        } else {
                            ++it;
                        }
                    }
                    // No item of this name is left. If the name registers again, its item is new
                    // to the list and the watch is set again.
                    itemOwners_.removeWatchedService(service);
                });
    }

    QStringList RegisteredStatusNotifierItems() const { return items_; }
    bool IsStatusNotifierHostRegistered() const { return hostRegistered_; }
    int ProtocolVersion() const { return 0; }

public slots:
    // The stored item is always service and path in one string. "/Tray" sent by :1.42 becomes
    // ":1.42/Tray"; "org.example.App" becomes "org.example.App/StatusNotifierItem".
    void RegisterStatusNotifierItem(const QString& serviceOrPath)
    {
        // A path means "this object of the caller"; a name means its item
        // at the usual path.
        QString service = serviceOrPath;
        QString path = QStringLiteral("/StatusNotifierItem");
        if (serviceOrPath.startsWith(QLatin1Char('/'))) {
            // message() comes from QDBusContext and is valid only while a D-Bus call is being
            // handled, so this slot cannot take a path from a plain C++ call.
            service = message().service();
            path = serviceOrPath;
        }
        const QString item = service + path;
        // A repeated registration adds no second entry and leaves the item at its old place, so it
        // does not become the "last" one for the client. It is still logged and signalled.
        if (!items_.contains(item)) {
            items_ << item;
            itemOwners_.addWatchedService(service);
        }
        LogEvent(QStringLiteral("item-registered"), item);
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString& service)
    {
        // Set before the signal, so that a listener who reads the property on hearing it gets
        // true. Nothing sets it back to false.
        hostRegistered_ = true;
        emit StatusNotifierHostRegistered();
        Q_UNUSED(service);
    }

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    QDBusConnection bus_;
    QDBusServiceWatcher itemOwners_;
    // In order of first registration, each entry "service/path". A bus name cannot contain a
    // slash, so RegisteredItem can split at the first one.
    QStringList items_;
    bool hostRegistered_;
};

// The item's signals, as a panel follows them.
class ItemSignals : public QObject
{
    Q_OBJECT

public slots:
    // The log line does not say which item changed: the connections in StartWatcher take this
    // signal from every sender.
    void OnNewIcon() { LogEvent(QStringLiteral("new-icon")); }
    void OnNewToolTip() { LogEvent(QStringLiteral("new-tooltip")); }
};

// Both objects made here are kept until the process ends, since the bus goes on calling into them.
// Each failure to export or to own the name ends the program, so a started service is a complete
// one.
void StartWatcher(QDBusConnection bus, bool withHost)
{
    auto* watcher = new Watcher(bus, withHost);
    if (!bus.registerObject(WatcherPath, watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties)) {
        Fail(QStringLiteral("cannot export the watcher"));
    }
    if (withHost) {
        // The host a panel would be, under its usual name.
        const QString host =
            QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
        bus.registerService(host);
    }
    auto* itemSignals = new ItemSignals;
    // An empty service and path match any sender and object, so items that appear later are
    // followed without connecting again.
    bus.connect(QString(), QString(), ItemInterface, QStringLiteral("NewIcon"), itemSignals,
                SLOT(OnNewIcon()));
    bus.connect(QString(), QString(), ItemInterface, QStringLiteral("NewToolTip"), itemSignals,
                SLOT(OnNewToolTip()));
    // The name last: whoever sees it finds everything in place.
    if (!bus.registerService(WatcherService)) {
        Fail(QStringLiteral("cannot own %1").arg(WatcherService));
    }
}

// SERVICE name -> what offers it.
const std::map<QString, std::function<void(QDBusConnection)>> services = {
    {QStringLiteral("watcher"), [](QDBusConnection bus) { StartWatcher(bus, true); }},
    {QStringLiteral("watcher-no-host"), [](QDBusConnection bus) { StartWatcher(bus, false); }},
};

// At file scope because the signal handler is a lambda without captures and can reach only such
// variables. Serve reads from [0]; the handler writes to [1].
int pipeEnds[2];

// Reads all arguments before it starts any service, so in "serve watcher --log FILE" the log is
// open before the watcher can report anything.
int Serve(const QStringList& arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Fail(QStringLiteral("no session bus"));
    }
    QStringList names;
    for (int i = 0; i < arguments.size(); ++i) {
        // A --log with nothing after it falls through to the names and ends as an unknown service.
        if (arguments[i] == QLatin1String("--log") && i + 1 < arguments.size()) {
            eventLog = new QFile(arguments[++i]);
            // Append keeps the lines of earlier runs, so a reader of a reused file may find an old
            // "ready" first.
            if (!eventLog->open(QIODevice::Append | QIODevice::Text)) {
                Fail(QStringLiteral("cannot write %1").arg(eventLog->fileName()));
            }
        } else {
            names << arguments[i];
        }
    }
    // Services start in the order given. The two watcher variants exclude each other: the second
    // finds the object path taken and fails.
    for (const QString& name : names) {
        const auto service = services.find(name);
        if (service == services.end()) {
            Fail(QStringLiteral("unknown service %1").arg(name));
        }
        service->second(bus);
    }
    // SIGTERM ends the loop, so that the names are given up in order.
    if (::pipe(pipeEnds) != 0) {
        Fail(QStringLiteral("no pipe"));
    }
    // A signal handler may call very little, and Qt's quit is not among it; write is. The pipe
    // must exist before the handler is installed.
    std::signal(SIGTERM, [](int) {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(pipeEnds[1], &byte, 1);
    });
    // Turns the byte from the handler into an ordinary event, so quit runs inside the event loop.
    QSocketNotifier terminate(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
    // Written once the services and the SIGTERM handler are in place, so a script that waits for
    // this line may use the services or end the host.
    LogEvent(QStringLiteral("ready"), names.join(QLatin1Char(',')));
    return QCoreApplication::exec();
}

// ------------------------------------------------------------ the client

QDBusMessage CallOrFail(const QDBusMessage& call)
{
    // A timeout comes back as an error message like any other refusal, so one check of the type
    // covers both.
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        Fail(
            QStringLiteral("%1.%2: %3").arg(call.interface(), call.member(), reply.errorMessage()));
    }
    return reply;
}

// Get answers with a variant inside the reply, which is unwrapped here. Structures and arrays come
// out as a QDBusArgument that the caller still has to read.
QVariant Property(const QString& service, const QString& path, const QString& interface,
                  const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    return qvariant_cast<QDBusVariant>(CallOrFail(get).arguments().value(0)).variant();
}

struct Item
{
    QString service;
    QString path;
};

// The item the client commands are about: of this process, or (0) the last.
uint itemPid = 0;

// The item registered with the watcher: the last, or that of itemPid.
Item RegisteredItem()
{
    const QStringList items = Property(WatcherService, WatcherPath, WatcherService,
                                       QStringLiteral("RegisteredStatusNotifierItems"))
                                  .toStringList();
    // Goes from the newest back, so without a pid the first turn already returns.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        // ":1.42/StatusNotifierItem" is split into ":1.42" and "/StatusNotifierItem"; the slash
        // stays with the path, as D-Bus requires.
        const qsizetype slash = items[i].indexOf(QLatin1Char('/'));
        const Item item{items[i].left(slash), items[i].mid(slash)};
        // With pid 0 the bus is not asked. A name that has no owner any more yields an error whose
        // value is 0, which cannot equal a pid that was asked for, so it is passed over.
        if (itemPid == 0 ||
            QDBusConnection::sessionBus().interface()->servicePid(item.service).value() ==
                itemPid) {
            return item;
        }
    }
    if (itemPid != 0) {
        Fail(QStringLiteral("no item of process %1 is registered").arg(itemPid));
    }
    Fail(QStringLiteral("no item is registered"));
}

struct Pixmap
{
    int width = 0;
    int height = 0;
    QByteArray data;
};

// Reading moves the argument's position although the reference is const; afterwards it stands
// behind the array. An empty array gives an empty list.
QList<Pixmap> ReadPixmaps(const QDBusArgument& argument)
{
    QList<Pixmap> pixmaps;
    argument.beginArray();
    while (!argument.atEnd()) {
        Pixmap pixmap;
        argument.beginStructure();
        argument >> pixmap.width >> pixmap.height >> pixmap.data;
        argument.endStructure();
        pixmaps << pixmap;
    }
    argument.endArray();
    return pixmaps;
}

// "WxH:<hash of the pixels>" of each image, for telling images apart.
QString Describe(const QList<Pixmap>& pixmaps)
{
    // Twelve hex digits are enough to see that an icon changed. No images give an empty string, so
    // "icon=" then stands alone.
    QStringList parts;
    for (const Pixmap& pixmap : pixmaps) {
        parts << QStringLiteral("%1x%2:%3")
                     .arg(pixmap.width)
                     .arg(pixmap.height)
                     .arg(QString::fromLatin1(
                         QCryptographicHash::hash(pixmap.data, QCryptographicHash::Sha1)
                             .toHex()
                             .left(12)));
    }
    return parts.join(QLatin1Char(','));
}

int PrintItem()
{
    const Item item = RegisteredItem();
    auto property = [&item](const char* name) {
        return Property(item.service, item.path, ItemInterface, QString::fromLatin1(name));
    };
    QString title;
    const QDBusArgument toolTip = qvariant_cast<QDBusArgument>(property("ToolTip"));
    QString iconName;
    QString description;
    toolTip.beginStructure();
    toolTip >> iconName;
    ReadPixmaps(toolTip);
    toolTip >> title >> description;
    toolTip.endStructure();
    const QList<Pixmap> icon = ReadPixmaps(qvariant_cast<QDBusArgument>(property("IconPixmap")));
    QTextStream out(stdout);
    out << "service=" << item.service
        << '\n'
        // A tooltip of several lines comes as one, its line breaks as "\n".
        << "title=" << QString(title).replace(QLatin1Char('\n'), QLatin1String("\\n")) << '\n'
        << "status=" << property("Status").toString() << '\n'
        << "menu=" << qvariant_cast<QDBusObjectPath>(property("Menu")).path() << '\n'
        << "icon=" << Describe(icon) << '\n';
    return 0;
}

struct Entry
{
    int id = 0;
    QString label;
    bool hasIcon = false;
};

// Walks the tree depth first and flattens it: a root with 1 (holding 5) and 2 gives 1, 5, 2. Each
// begin needs its end, or the parent's reading would go on at the wrong place.
void ReadLayout(const QDBusArgument& node, QList<Entry>& entries)
{
    Entry entry;
    QVariantMap properties;
    node.beginStructure();
    node >> entry.id >> properties;
    entry.label = properties.value(QStringLiteral("label")).toString();
    entry.hasIcon = !properties.value(QStringLiteral("icon-data")).toByteArray().isEmpty() ||
                    !properties.value(QStringLiteral("icon-name")).toString().isEmpty();
    // Id 0 is the root, a container and no entry of its own; its children are still read below.
    if (entry.id != 0) {
        entries << entry;
    }
    node.beginArray();
    while (!node.atEnd()) {
        // Children travel as an array of variants, so each is unwrapped before it can be read as a
        // node.
        QDBusVariant child;
        node >> child;
        ReadLayout(qvariant_cast<QDBusArgument>(child.variant()), entries);
    }
    node.endArray();
    node.endStructure();
}

// Also hands back the menu's object path, which Click needs to send its event to the same menu.
QList<Entry> MenuEntries(const Item& item, QString& menuPath)
{
    menuPath = qvariant_cast<QDBusObjectPath>(
                   Property(item.service, item.path, ItemInterface, QStringLiteral("Menu")))
                   .path();
    if (menuPath.isEmpty() || menuPath == QLatin1String("/NO_DBUSMENU")) {
        Fail(QStringLiteral("the item exports no menu (%1)").arg(menuPath));
    }
    // Comes before GetLayout so that a program which fills its menu on demand can do so first. The
    // answer is not looked at, but an error ends the command.
    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(item.service, menuPath, MenuInterface,
                                                              QStringLiteral("AboutToShow"));
    aboutToShow << 0;
    CallOrFail(aboutToShow);
    QDBusMessage getLayout = QDBusMessage::createMethodCall(item.service, menuPath, MenuInterface,
                                                            QStringLiteral("GetLayout"));
    // From the root, to any depth (-1), with all properties (no names listed).
    getLayout << 0 << -1 << QStringList();
    const QDBusMessage reply = CallOrFail(getLayout);
    QList<Entry> entries;
    // Value 0 of the reply is the layout's revision; the tree is value 1.
    ReadLayout(qvariant_cast<QDBusArgument>(reply.arguments().value(1)), entries);
    return entries;
}

int PrintMenu()
{
    QString menuPath;
    QTextStream out(stdout);
    for (const Entry& entry : MenuEntries(RegisteredItem(), menuPath)) {
        out << entry.id << ' ' << entry.label << " icon=" << (entry.hasIcon ? "yes" : "no") << '\n';
    }
    return 0;
}

// Takes the first match in the order of ReadLayout, submenus included, so of two entries with the
// same label the later one cannot be reached. "_Quit" matches both "_Quit" and "Quit".
int Click(const QString& label)
{
    const Item item = RegisteredItem();
    QString menuPath;
    for (const Entry& entry : MenuEntries(item, menuPath)) {
        QString plain = entry.label;
        // Qt writes a mnemonic's "&" as dbusmenu's "_".
        plain.remove(QLatin1Char('&')).remove(QLatin1Char('_'));
        if (entry.label == label || plain == label) {
            QDBusMessage event = QDBusMessage::createMethodCall(
                item.service, menuPath, MenuInterface, QStringLiteral("Event"));
            // The event's data must go out as a D-Bus variant, hence the QDBusVariant wrapped in a
            // QVariant; a bare 0 would be sent as an integer and change the call's signature.
            event << entry.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
                  << static_cast<uint>(QDateTime::currentSecsSinceEpoch());
            CallOrFail(event);
            return 0;
        }
    }
    Fail(QStringLiteral("no menu entry \"%1\"").arg(label));
}

int Activate()
{
    const Item item = RegisteredItem();
    QDBusMessage activate = QDBusMessage::createMethodCall(item.service, item.path, ItemInterface,
                                                           QStringLiteral("Activate"));
    // The screen position of the click, which a panel would fill in.
    activate << 0 << 0;
    CallOrFail(activate);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    // Taken out before the command is read, so it may stand anywhere: "click Quit --pid 412"
    // leaves "click" and one label.
    const qsizetype pidOption = arguments.indexOf(QStringLiteral("--pid"));
    if (pidOption >= 0 && pidOption + 1 < arguments.size()) {
        itemPid = arguments[pidOption + 1].toUInt();
        arguments.remove(pidOption, 2);
    }
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    // Serve checks the session bus itself; the client commands share the check below.
    if (command == QLatin1String("serve") && !arguments.isEmpty()) {
        return Serve(arguments);
    }
    if (!QDBusConnection::sessionBus().isConnected()) {
        Fail(QStringLiteral("no session bus"));
    }
    if (command == QLatin1String("item")) {
        return PrintItem();
    }
    if (command == QLatin1String("menu")) {
        return PrintMenu();
    }
    if (command == QLatin1String("click") && arguments.size() == 1) {
        return Click(arguments.first());
    }
    if (command == QLatin1String("activate")) {
        return Activate();
    }
    if (command == QLatin1String("add-host")) {
        QDBusMessage add =
            QDBusMessage::createMethodCall(WatcherService, WatcherPath, WatcherService,
                                           QStringLiteral("RegisterStatusNotifierHost"));
        add << QStringLiteral("org.kde.StatusNotifierHost-test");
        CallOrFail(add);
        return 0;
    }
    // Status 2 tells misuse apart from the 1 of a failed command. "click" without exactly one
    // label ends here too.
    std::fprintf(stderr, "usage: tray-host serve SERVICE... [--log FILE] | [--pid PID] item | "
                         "menu | click LABEL | activate | add-host\n");
    return 2;
}

#include "tray-host.moc"

#include "ui/UnitConfigApp.h"

#include "db/AccountTest.h"
#include "platform/Autostart.h"
#include "platform/ExclusiveFile.h"
#include "platform/LocaleText.h"
#include "platform/Messages.h"
#include "platform/PasswordProtection.h"
#include "platform/TrackerLinks.h"
#include "platform/gui/Artwork.h"
#include "platform/gui/DesignFont.h"
#include "platform/gui/ErrorDisplay.h"
#include "platform/gui/UpDownControl.h"
#include "rest/MantisRestClient.h"
#include "rest/RestChecks.h"
#include "storage/Config.h"
#include "storage/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QThread>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

TForm2* Form2 = nullptr;

namespace {

const char* const ConfigFileName = "mr.cfg";

// The designed dialog, and how much the groups of the tracker's web address
// and of the link's security add below the designed groups.
constexpr int DesignedHeight = 297;
constexpr int WebGroupTop = 256;
constexpr int WebGroupHeight = 81;
constexpr int LinkGroupTop = WebGroupTop + WebGroupHeight + 8;
constexpr int LinkGroupHeight = 81;
constexpr int SourceGroupTop = LinkGroupTop + LinkGroupHeight + 8;
constexpr int SourceGroupHeight = 81;
constexpr int Grown = WebGroupHeight + 8 + LinkGroupHeight + 8 + SourceGroupHeight + 8;

// The link modes in the order the choice lists them.
constexpr TlsMode LinkModes[] = {TlsMode::Preferred, TlsMode::Required, TlsMode::Verified};

int LinkModeIndex(TlsMode mode)
{
    return static_cast<int>(std::find(std::begin(LinkModes), std::end(LinkModes), mode) -
                            std::begin(LinkModes));
}

TlsMode LinkModeAt(int index)
{
    return LinkModes[std::clamp(index, 0, static_cast<int>(std::size(LinkModes)) - 1)];
}

// The number formed by the first run of digits after any leading spaces;
// false when the text holds no digit there.
bool PortFromText(const std::string& text, int32_t& port)
{
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos || text[i] < '0' || text[i] > '9') {
        return false;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    }
    port = static_cast<int32_t>(value);
    return true;
}

// The arrows' position for a stored fraction: its percentage, rounded, kept in 1..100.
int PercentPosition(double fraction)
{
    const double percent = fraction * 100.0;
    if (!std::isfinite(percent)) {
        return 1;
    }
    return static_cast<int>(std::lround(std::clamp(percent, 1.0, 100.0)));
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// What a first start proposes: at 1 % nearly every pair of a tracker
// qualifies, and the first scan would bring a flood of notices.
constexpr int ProposedPercent = 60;

// The percentage, typed: digits with at most one decimal separator (a stored
// fraction such as 75.5 stays editable), never above 100. Less than 1 can be
// typed on the way (an emptied field, a leading 0); OK refuses it.
class PercentValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*position*/) const override
    {
        if (input.isEmpty()) {
            return Intermediate;
        }
        const QChar separator = locale().decimalPoint().front();
        int separators = 0;
        for (const QChar c : input) {
            if (c == separator || c == '.') {
                ++separators;
            } else if (!c.isDigit() || c.unicode() > '9') {
                return Invalid;
            }
        }
        if (separators > 1) {
            return Invalid;
        }
        double percent = 0.0;
        if (!ParseLocaleNumber(input.toStdString(), percent)) {
            return Intermediate; // "57." on the way to "57.5"
        }
        if (percent > 100.0) {
            return Invalid;
        }
        return percent >= 1.0 ? Acceptable : Intermediate;
    }
};

// A percentage the scan can use: a number from 1 to 100.
bool PercentFromText(const std::string& text, double& percent)
{
    return ParseLocaleNumber(text, percent) && percent >= 1.0 && percent <= 100.0;
}

} // namespace

TForm2::TForm2(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      autostartFolder_(DefaultAutostartFolder())
{
    setWindowTitle(tr("Config"));
    setWindowIcon(ProgramIcon());
    setFont(DesignFont());
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    setFixedSize(665, DesignedHeight + Grown);

    GroupBox3 = new QGroupBox(tr(" Mantis Username "), this);
    GroupBox3->setGeometry(96, 16, 225, 57);
    Label1 = MakeLabel(GroupBox3, tr("&Username:"), 8, 24);
    Edit1 = MakeEdit(GroupBox3, 64, 20, 105);
    Label1->setBuddy(Edit1);

    GroupBox4 = new QGroupBox(tr(" Percentage of Similarity "), this);
    GroupBox4->setGeometry(424, 16, 225, 57);
    Label6 = MakeLabel(GroupBox4, tr("Percentage (%):"), 16, 24);
    Edit6 = MakeEdit(GroupBox4, 96, 20, 25);
    Edit6->setValidator(new PercentValidator(Edit6));
    UpDown1 = new UpDownControl(GroupBox4);
    UpDown1->setGeometry(121, 20, 16, 21);
    UpDown1->SetRange(1, 100);
    UpDown1->SetAssociate(Edit6);
    UpDown1->SetPosition(ProposedPercent);

    GroupBox1 = new QGroupBox(tr(" Mantis Database "), this);
    GroupBox1->setGeometry(96, 96, 225, 153);
    Label2 = MakeLabel(GroupBox1, tr("User&name:"), 8, 24);
    Edit2 = MakeEdit(GroupBox1, 96, 20, 105);
    Label2->setBuddy(Edit2);
    Label3 = MakeLabel(GroupBox1, tr("&Password:"), 8, 48);
    Edit3 = MakeEdit(GroupBox1, 96, 44, 105);
    Edit3->setEchoMode(QLineEdit::Password);
    Edit3->setStyleSheet("lineedit-password-character: 42"); // '*', whatever the style
    Label3->setBuddy(Edit3);
    Label4 = MakeLabel(GroupBox1, tr("&Server:"), 8, 72);
    Edit4 = MakeEdit(GroupBox1, 96, 68, 105);
    Label4->setBuddy(Edit4);
    Label5 = MakeLabel(GroupBox1, tr("Database name:"), 8, 96);
    Edit5 = MakeEdit(GroupBox1, 96, 92, 105);
    Label7 = MakeLabel(GroupBox1, tr("Port:"), 8, 120);
    MaskEdit1 = MakeEdit(GroupBox1, 96, 116, 100);
    MaskEdit1->setInputMask("00000;_"); // five positions, each an optional digit
    // Under the port, inside the group's frame: where the password's key is
    // kept (filled when shown, the place may change while the program runs).
    Label12 = new QLabel(GroupBox1);
    Label12->setGeometry(8, 139, 209, 13);

    GroupBox2 = new QGroupBox(tr(" Checks "), this);
    GroupBox2->setGeometry(424, 104, 225, 89);
    CheckBox1 = new QCheckBox(tr("&Automatic Update"), GroupBox2);
    CheckBox1->setGeometry(8, 16, 105, 17);
    CheckBox1->setEnabled(false);
    // Stored as StartWithWindows; on this platform it is the desktop session.
    CheckBox2 = new QCheckBox(tr("Start &with the desktop session"), GroupBox2);
    CheckBox2->setGeometry(8, 40, 177, 17);
    CheckBox3 = new QCheckBox(tr("&Deactivate Recommendation Feedback"), GroupBox2);
    CheckBox3->setGeometry(8, 64, 209, 17);
    CheckBox3->setEnabled(false);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3}) {
        // Grown to the caption when a wider stand-in font needs it, within the box.
        const int room = GroupBox2->width() - box->x() - 2;
        box->resize(std::clamp(box->sizeHint().width(), box->width(), room), box->height());
    }

    // Beside the database group: its test, and when its settings apply.
    BitBtn3 = new QPushButton(tr("&Test"), this);
    BitBtn3->setGeometry(344, 204, 75, 25);
    BitBtn3->setToolTip(
        tr("Connect with the database values as typed and read the tracker's tables"));
    Label10 = new QLabel(tr("Database settings take effect at the next start."), this);
    Label10->setGeometry(424, 200, 225, 34);
    Label10->setWordWrap(true);

    GroupBox5 = new QGroupBox(tr(" Tracker Web Pages "), this);
    GroupBox5->setGeometry(96, WebGroupTop, 553, WebGroupHeight);
    Label8 = MakeLabel(GroupBox5, tr("Web add&ress:"), 8, 24);
    Edit7 = MakeEdit(GroupBox5, 96, 20, 441);
    Edit7->setPlaceholderText("https://tracker.example.com/mantis/");
    Label8->setBuddy(Edit7);
    CheckBox4 = new QCheckBox(tr("Tell me through desktop noti&fications"), GroupBox5);
    CheckBox4->setGeometry(8, 50, 300, 17);
    CheckBox4->resize(std::max(CheckBox4->width(), CheckBox4->sizeHint().width()), 17);

    GroupBox6 = new QGroupBox(tr(" Link to the Database "), this);
    GroupBox6->setGeometry(96, LinkGroupTop, 553, LinkGroupHeight);
    Label9 = MakeLabel(GroupBox6, tr("&Encrypt:"), 8, 24);
    ComboBox1 = new QComboBox(GroupBox6);
    ComboBox1->setGeometry(96, 20, 305, 21);
    ComboBox1->addItem(tr("When the server offers it"));
    ComboBox1->addItem(tr("Always"));
    ComboBox1->addItem(tr("Always, and verify the server's certificate and name"));
    ComboBox1->setToolTip(tr("Applies to a server reached over the network; "
                             "a local socket needs no encryption"));
    Label9->setBuddy(ComboBox1);
    // Read once, when the program connects at its start.
    Label13 = new QLabel(tr("Applies at the next start, like the account."), GroupBox6);
    Label13->setGeometry(409, 15, 136, 30);
    Label13->setWordWrap(true);
    Label11 = MakeLabel(GroupBox6, tr("CA fi&le:"), 8, 50);
    Edit8 = MakeEdit(GroupBox6, 96, 46, 441);
    Edit8->setPlaceholderText(tr("The system's trusted authorities"));
    Label11->setBuddy(Edit8);
    const auto onlyWhenVerified = [this](int index) {
        const bool verified = index == LinkModeIndex(TlsMode::Verified);
        Label11->setEnabled(verified);
        Edit8->setEnabled(verified);
    };
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, onlyWhenVerified);
    onlyWhenVerified(ComboBox1->currentIndex());

    GroupBox7 = new QGroupBox(tr(" Way In to the Tracker "), this);
    GroupBox7->setGeometry(96, SourceGroupTop, 553, SourceGroupHeight);
    Label14 = MakeLabel(GroupBox7, tr("Rea&d with:"), 8, 24);
    ComboBox2 = new QComboBox(GroupBox7);
    ComboBox2->setGeometry(96, 20, 305, 21);
    ComboBox2->addItem(tr("The database account"));
    ComboBox2->addItem(tr("The tracker's web address with an API token"));
    Label14->setBuddy(ComboBox2);
    Label15 = MakeLabel(GroupBox7, tr("API t&oken:"), 8, 50);
    Edit9 = MakeEdit(GroupBox7, 96, 46, 305);
    Edit9->setEchoMode(QLineEdit::Password);
    Edit9->setToolTip(tr("Made on the tracker's page \"My Account\", \"API Tokens\""));
    Label15->setBuddy(Edit9);
    Label16 = new QLabel(GroupBox7);
    Label16->setGeometry(409, 15, 136, 60);
    Label16->setWordWrap(true);
    Label16->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const auto sourceChosen = [this] {
        Label15->setEnabled(ReadsThroughWebAddress());
        Edit9->setEnabled(ReadsThroughWebAddress());
        ShowSourceNote();
    };
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, sourceChosen);
    connect(Edit7, &QLineEdit::textChanged, this, [this] { ShowSourceNote(); });
    sourceChosen();

    // Neither button is the default: Enter in a field presses nothing.
    BitBtn1 = new QPushButton(tr("O&K"), this);
    BitBtn1->setGeometry(229, 256 + Grown, 75, 25);
    BitBtn2 = new QPushButton(tr("&Cancel"), this);
    BitBtn2->setGeometry(357, 256 + Grown, 75, 25);
    for (QPushButton* button : {BitBtn1, BitBtn2, BitBtn3}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this,
            [this] { RunHandler([this] { BitBtn3Click(); }); });

    Image1 = MakePicture(1, 16, 18, 73, 55, true);
    Image2 = MakePicture(2, 16, 116, 73, 65, true);
    Image3 = MakePicture(3, 344, 104, 73, 89, true);
    Image4 = MakePicture(4, 352, 18, 57, 55, false);

    QWidget* order[] = {Edit1,   Edit6,     Edit2,     Edit3,     Edit4,  Edit5,     MaskEdit1,
                        BitBtn3, CheckBox1, CheckBox2, CheckBox3, Edit7,  CheckBox4, ComboBox1,
                        Edit8,   ComboBox2, Edit9,     BitBtn1,   BitBtn2};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    NameFieldsForScreenReaders();
}

TForm2::~TForm2()
{
    // Exit stays immediate: a test still waiting for a server that does not
    // answer (minutes, with the read timeouts) is abandoned. It owns copies of
    // all it uses, and nobody hears its end now; the thread object goes with
    // it if a loop still runs then, else with the process.
    if (QThread* worker = accountTest_.data()) {
        disconnect(worker, nullptr, this, nullptr);
        connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    }
}

QLineEdit* TForm2::MakeEdit(QWidget* box, int left, int top, int width)
{
    auto* edit = new QLineEdit(box);
    edit->setGeometry(left, top, width, 21);
    return edit;
}

QLabel* TForm2::MakeLabel(QWidget* box, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, box);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLabel* TForm2::MakePicture(int number, int left, int top, int width, int height, bool stretched)
{
    auto* picture = new QLabel(this);
    picture->setGeometry(left, top, width, height);
    picture->setScaledContents(stretched);
    picture->setAlignment(Qt::AlignCenter); // an unstretched picture is clipped at the edges
    picture->setPixmap(ConfigPicture(number, picture->size()));
    return picture;
}

std::string TForm2::PortFieldText() const
{
    QString text = MaskEdit1->displayText();
    text.replace('_', ' ');
    return text.toStdString();
}

void TForm2::FormShow()
{
    const std::string keyFolder = DefaultKeyFolder();
    QString keyPlace;
    const KeyPlace place = PasswordKeyPlace(keyFolder);
    switch (place) {
    case KeyPlace::Keyring:
        keyPlace = tr("Password key: in the desktop's keyring");
        break;
    case KeyPlace::Pending:
        keyPlace = tr("Password key: waiting for the desktop's keyring");
        break;
    case KeyPlace::File:
        keyPlace = tr("Password key: in a file in %1").arg(Text(keyFolder));
        break;
    }
    // A long folder is cut in the middle, never the words around it; the
    // whole text is the tip.
    QString shown = keyPlace;
    if (place == KeyPlace::File) {
        const QString words = tr("Password key: in a file in %1");
        const int room = Label12->width() -
                         Label12->fontMetrics().horizontalAdvance(QString(words).arg(QString()));
        shown = QString(words).arg(
            Label12->fontMetrics().elidedText(Text(keyFolder), Qt::ElideMiddle, room));
    }
    Label12->setText(shown);
    Label12->setToolTip(keyPlace);
    if (FileExists(ProgramSettings::FileName)) {
        ProgramSettings settings;
        settings.Load(); // what cannot be read shows as its default
        Edit7->setText(Text(settings.TrackerAddress()));
        CheckBox4->setChecked(settings.DesktopNotifications());
        ComboBox1->setCurrentIndex(LinkModeIndex(settings.Tls()));
        Edit8->setText(Text(settings.TlsCaFile()));
        ComboBox2->setCurrentIndex(settings.Source() == TrackerSourceSetting::RestApi ? 1 : 0);
        Edit9->setText(Text(settings.ApiToken()));
    }
    if (!FileExists(ConfigFileName)) {
        return; // the first start: the controls keep what they show
    }
    Config config;
    config.Load(ConfigFileName); // on failure the record keeps its defaults, shown as such
    Edit1->setText(Text(config.MantisUser()));
    Edit2->setText(Text(config.DbUser()));
    Edit3->setText(Text(config.DbPassword()));
    Edit4->setText(Text(config.DbServer()));
    Edit5->setText(Text(config.DbName()));
    MaskEdit1->setText(QString::number(config.DbPort()));
    // The arrows first: they write their whole-number position into Edit6,
    // which then shows the stored percentage exactly.
    UpDown1->SetPosition(PercentPosition(config.Threshold()));
    Edit6->setText(Text(GeneralFloatText(config.Threshold() * 100.0)));
    CheckBox1->setChecked((config.Flags() & Config::AutomaticUpdate) != 0);
    CheckBox2->setChecked((config.Flags() & Config::StartWithWindows) != 0);
    CheckBox3->setChecked((config.Flags() & Config::DeactivateFeedback) != 0);
}

void TForm2::BitBtn1Click()
{
    Config config;
    const auto blank = [](QLineEdit* edit, const QString& message) {
        ShowMessage(message.toStdString());
        edit->setFocus();
    };

    if (Edit1->text().isEmpty()) {
        return blank(Edit1, tr("Mantis User can not be blank!"));
    }
    config.SetMantisUser(Edit1->text().toStdString());
    // Read through the web address, the database account is not needed; what
    // its fields hold is kept in "mr.cfg" all the same.
    const bool web = ReadsThroughWebAddress();
    if (web) {
        config.SetDbUser(Edit2->text().toStdString());
        config.SetDbPassword(Edit3->text().toStdString());
        config.SetDbServer(Edit4->text().toStdString());
        config.SetDbName(Edit5->text().toStdString());
    } else if (Edit2->text().isEmpty()) {
        return blank(Edit2, tr("Mantis Database User can not be blank!"));
    }
    if (!web) {
        config.SetDbUser(Edit2->text().toStdString());
    }
    if (!web && Edit3->text().isEmpty()) {
        return blank(Edit3, tr("Mantis Database Password can not be blank!"));
    }
    if (!web) {
        config.SetDbPassword(Edit3->text().toStdString());
    }
    if (!web && Edit4->text().isEmpty()) {
        return blank(Edit4, tr("Mantis Database Server can not be blank!"));
    }
    if (!web) {
        config.SetDbServer(Edit4->text().toStdString());
    }
    if (!web && Edit5->text().isEmpty()) {
        return blank(Edit5, tr("Mantis Database Name can not be blank!"));
    }
    if (!web) {
        config.SetDbName(Edit5->text().toStdString());
    }
    if (Edit6->text().isEmpty()) {
        return blank(Edit6, tr("Mantis Percentual of Similarity can not be blank!"));
    }
    double percent = 0.0;
    if (!PercentFromText(Edit6->text().toStdString(), percent)) {
        return blank(Edit6, tr("Mantis Percentual of Similarity must be from 1 to 100!"));
    }
    // n / 100 is the double nearest to n %; n * 0.01 is not always (70 * 0.01).
    config.SetThreshold(percent / 100.0);
    int32_t port = 0;
    if (!PortFromText(PortFieldText(), port) && !web) {
        return blank(MaskEdit1, tr("Mantis Database Port can not be blank!"));
    }
    config.SetDbPort(port);

    uint8_t flags = 0;
    if (CheckBox1->isChecked()) {
        flags |= Config::AutomaticUpdate;
    }
    if (CheckBox2->isChecked()) {
        flags |= Config::StartWithWindows;
    }
    if (CheckBox3->isChecked()) {
        flags |= Config::DeactivateFeedback;
    }
    config.SetFlags(flags);

    // After the designed checks, in their order. Keys of a newer version are kept.
    ProgramSettings settings;
    settings.Load();
    if (!settings.SetTrackerAddress(Edit7->text().toStdString())) {
        ShowMessage(tr("The tracker's web address must be an http:// or https:// address, "
                       "like https://tracker.example.com/mantis/")
                        .toStdString());
        Edit7->setFocus();
        return;
    }
    Edit7->setText(Text(settings.TrackerAddress())); // as stored: the trailing "/" added
    settings.SetDesktopNotifications(CheckBox4->isChecked());
    settings.SetTls(LinkModeAt(ComboBox1->currentIndex()));
    // A field takes no line break when typed; a pasted one is refused here.
    if (!settings.SetTlsCaFile(Edit8->text().toStdString())) {
        ShowMessage(tr("The CA file's name must be on one line.").toStdString());
        Edit8->setFocus();
        return;
    }

    settings.SetSource(web ? TrackerSourceSetting::RestApi : TrackerSourceSetting::Database);
    if (web && settings.TrackerAddress().empty()) {
        ShowMessage(tr("The tracker's web address can not be blank when the tracker is read "
                       "through it!")
                        .toStdString());
        Edit7->setFocus();
        return;
    }
    if (web && Edit9->text().trimmed().isEmpty()) {
        return blank(Edit9, tr("The API token can not be blank!"));
    }
    // Blanks around a pasted token are no part of it.
    settings.SetApiToken(Edit9->text().trimmed().toStdString());

    // Each reports its own failure; the dialog closes all the same.
    config.Save(ConfigFileName);
    settings.Save();

    const AutostartResult autostart =
        UpdateAutostart(CheckBox2->isChecked(), autostartFolder_, RunningExecutablePath());
    if (autostart == AutostartResult::WriteFailed) {
        ShowMessage(tr("Failed to set data for '%1'").arg(QStringLiteral("Tagwise")).toStdString());
        return;
    }
    accept();
}

void TForm2::BitBtn2Click()
{
    reject();
}

bool TForm2::ReadsThroughWebAddress() const
{
    return ComboBox2->currentIndex() == 1;
}

void TForm2::ShowSourceNote()
{
    QString note = tr("Applies at the next start, like the account.");
    if (ReadsThroughWebAddress() &&
        Edit7->text().trimmed().startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        note = tr("A plain http:// address: the token travels in clear.") + '\n' + note;
    }
    Label16->setText(note);
}

void TForm2::TestApiToken()
{
    QString address;
    if (!NormalizeTrackerAddress(Edit7->text(), address) || address.isEmpty()) {
        ShowMessage(tr("The tracker's web address must be an http:// or https:// address, "
                       "like https://tracker.example.com/mantis/")
                        .toStdString());
        Edit7->setFocus();
        return;
    }
    RestAccess access;
    access.address = address;
    access.token = Edit9->text().trimmed().toStdString();
    access.caFile = Edit8->text().toStdString();
    const bool plain = address.startsWith(QLatin1String("http://"));
    auto report = std::make_shared<std::string>();
    auto user = std::make_shared<std::string>();
    QThread* worker = QThread::create([access, report, user, plain] {
        MantisRestClient client(access);
        const ApiTokenCheck check = CheckApiToken(client);
        if (!check.ok) {
            *report = check.problem;
            return;
        }
        *user = check.user.name;
        *report = QCoreApplication::translate("TForm2", "The tracker takes the token: user %1.")
                      .arg(QString::fromStdString(check.user.name))
                      .toStdString();
        if (plain) {
            *report += '\n';
            *report += QCoreApplication::translate(
                           "TForm2", "A plain http:// address: the token travels in clear.")
                           .toStdString();
        }
    });
    accountTest_ = worker;
    connect(worker, &QThread::finished, this, [this, worker, report, user] {
        worker->deleteLater();
        accountTest_ = nullptr;
        BitBtn3->setEnabled(true);
        unsetCursor();
        // The token names the user whose bugs are watched: an empty user
        // field takes that name.
        if (!user->empty() && Edit1->text().isEmpty()) {
            Edit1->setText(Text(*user));
        }
        RunHandler([report] { ShowMessage(*report); });
    });
    BitBtn3->setEnabled(false);
    setCursor(Qt::BusyCursor);
    worker->start();
}

void TForm2::BitBtn3Click()
{
    if (accountTest_ != nullptr) {
        return;
    }
    if (ReadsThroughWebAddress()) {
        TestApiToken();
        return;
    }
    // A test of empty fields would only say that it could not connect to
    // ":3306, database , as": the fields are named as OK names them.
    const std::pair<QLineEdit*, QString> needed[] = {
        {Edit1, tr("Mantis User can not be blank!")},
        {Edit2, tr("Mantis Database User can not be blank!")},
        {Edit3, tr("Mantis Database Password can not be blank!")},
        {Edit4, tr("Mantis Database Server can not be blank!")},
        {Edit5, tr("Mantis Database Name can not be blank!")},
    };
    QStringList blanks;
    QLineEdit* firstBlank = nullptr;
    for (const auto& [edit, message] : needed) {
        if (edit->text().isEmpty()) {
            blanks << message;
            firstBlank = firstBlank != nullptr ? firstBlank : edit;
        }
    }
    int32_t typedPort = 0;
    if (!PortFromText(PortFieldText(), typedPort)) {
        blanks << tr("Mantis Database Port can not be blank!");
        firstBlank = firstBlank != nullptr ? firstBlank : MaskEdit1;
    }
    if (firstBlank != nullptr) {
        ShowMessage(blanks.join('\n').toStdString());
        firstBlank->setFocus();
        return;
    }
    AccountSettings account;
    account.mantisUser = Edit1->text().toStdString();
    account.user = Edit2->text().toStdString();
    account.password = Edit3->text().toStdString();
    account.server = Edit4->text().toStdString();
    account.database = Edit5->text().toStdString();
    int32_t port = 0;
    if (PortFromText(PortFieldText(), port)) {
        account.port = port;
    }
    account.tls = LinkModeAt(ComboBox1->currentIndex());
    account.tlsCaFile = Edit8->text().toStdString();
    // The worker owns its copy of the values and its result; the dialog takes
    // the result on its own thread once the worker has ended.
    auto report = std::make_shared<AccountTestReport>();
    QThread* worker = QThread::create([account, report] { *report = TestAccount(account); });
    accountTest_ = worker;
    connect(worker, &QThread::finished, this, [this, worker, report] {
        worker->deleteLater();
        accountTest_ = nullptr;
        BitBtn3->setEnabled(true);
        unsetCursor();
        RunHandler([this, report] { AccountTestEnded(*report); });
    });
    BitBtn3->setEnabled(false);
    setCursor(Qt::BusyCursor);
    worker->start();
}

bool TForm2::AccountTestRunning() const
{
    return accountTest_ != nullptr;
}

void TForm2::AccountTestEnded(const AccountTestReport& report)
{
    ShowMessage(report.Text());
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunHandler([this] { FormShow(); });
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // Neither button is the cancel button: Escape leaves the dialog open.
    // The close box still cancels (QDialog::closeEvent).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::NameFieldsForScreenReaders()
{
    // Labels without a mnemonic name their fields too: Qt reads a field's
    // name from the label whose buddy it is.
    Label5->setBuddy(Edit5);
    Label6->setBuddy(Edit6);
    Label7->setBuddy(MaskEdit1);
    UpDown1->setAccessibleName(Label6->text());
}

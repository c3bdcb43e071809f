#include "ui/UnitPrincipal.h"

#include "db/TrackerReads.h"
#include "db/UnitData.h"
#include "engine/BugRetrieval.h"
#include "engine/BugSummaries.h"
#include "engine/RecommendationScan.h"
#include "engine/ScanTick.h"
#include "engine/TrackerCopy.h"
#include "platform/DatabaseError.h"
#include "platform/ExclusiveFile.h"
#include "platform/FolderInstance.h"
#include "platform/LocaleText.h"
#include "platform/Messages.h"
#include "platform/gui/ApplicationEnd.h"
#include "platform/gui/Artwork.h"
#include "platform/gui/DesignFont.h"
#include "platform/gui/DesktopNotifications.h"
#include "platform/gui/ErrorDisplay.h"
#include "platform/gui/TrayIcon.h"
#include "platform/gui/WindowActivation.h"
#include "storage/Config.h"
#include "storage/ProgramSettings.h"
#include "ui/RecommendationListMenu.h"
#include "ui/RecommendationListModel.h"
#include "ui/RecommendationNotifier.h"
#include "ui/RecommendationSortModel.h"
#include "ui/UnitConfigApp.h"
#include "ui/UnitRecommendation.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

constexpr int ClientWidth = 575;
constexpr int ClientHeight = 244;
constexpr int RowHeight = 17;
constexpr std::array<int, 6> ColumnWidths{70, 70, 48, 134, 148, 80};
constexpr int ViewImage = 4;
constexpr int OptionsImage = 2;
constexpr int ExitImage = 0;

// The list window beside a tray: a small tool window with a close box only.
constexpr Qt::WindowFlags TrayWindowFlags = Qt::Tool | Qt::CustomizeWindowHint |
                                            Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                            Qt::WindowCloseButtonHint;
// Without a tray: an ordinary window, with a taskbar entry and a minimise box.
constexpr Qt::WindowFlags OrdinaryWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, TrayWindowFlags)
{
    setWindowTitle(tr("View Recommended Bugs"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(DesignFont());
    setWindowIcon(ProgramIcon());
    // The close box only hides a top-level widget; this one must never count
    // towards ending the program, which lives on in the tray.
    setAttribute(Qt::WA_QuitOnClose, false);

    BuildGrid();

    Timer1 = new QTimer(this);
    Timer1->setInterval(60000);
    // Timer1Timer guards the tick itself, so that a failure is shown before
    // the timer is armed again.
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    scanTick_ = new ScanTick(
        *this,
        [this](int32_t bugId, std::string& name, std::string& email, std::string& summary) {
            LookupHandler(bugId, name, email, summary);
        },
        KeptTrackerLoader(),
        [] {
            if (DataModule1 != nullptr) {
                DataModule1->ZConnection1.Interrupt();
            }
        },
        this);

    BuildTray();
    BuildNotifications();
    BuildSummaries();
}

void TForm1::BuildSummaries()
{
    summaries_ = new BugSummaries(
        [](const std::vector<int32_t>& bugIds) {
            if (DataModule1 == nullptr) {
                return std::map<int32_t, std::string>();
            }
            return ReadBugSummaries(DataModule1->ZReadOnlyQuery1, bugIds);
        },
        [] {
            if (DataModule1 != nullptr) {
                DataModule1->ZConnection1.Interrupt();
            }
        },
        this);
    // The connection is the tick's while it runs; one that is not up is not
    // made here, where a failure would go unseen.
    summaries_->mayRead = [this] {
        return !scanTick_->Running() && DataModule1 != nullptr &&
               DataModule1->ZConnection1.Connected();
    };
    summaries_->idle = [this] {
        if (std::exchange(tickWaiting_, false)) {
            RunHandler([this] { Timer1Timer(); });
        }
    };
    summaries_->arrived = [this](const std::vector<int32_t>& bugIds) {
        listModel_->SummariesArrived(bugIds);
    };
    listModel_->SetSummaries([this](int32_t bugId) { return summaries_->Find(bugId); });

    // Coalesced: a scroll or a refresh asks once, after the view has settled.
    shownRowsChanged_ = new QTimer(this);
    shownRowsChanged_->setSingleShot(true);
    shownRowsChanged_->setInterval(0);
    connect(shownRowsChanged_, &QTimer::timeout, this,
            [this] { RunHandler([this] { WantShownSummaries(); }); });
    const auto changed = [this] { shownRowsChanged_->start(); };
    connect(StringGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, changed);
    connect(shownList_, &QAbstractItemModel::rowsInserted, this, changed);
    connect(shownList_, &QAbstractItemModel::modelReset, this, changed);
    connect(shownList_, &QAbstractItemModel::layoutChanged, this, changed);
}

void TForm1::WantShownSummaries()
{
    if (!isVisible() || listModel_->RecordCount() == 0) {
        return;
    }
    const int top = std::max(StringGrid1->rowAt(0), 0);
    int bottom = StringGrid1->rowAt(StringGrid1->viewport()->height() - 1);
    if (bottom < 0) {
        bottom = shownList_->rowCount() - 1;
    }
    std::vector<int32_t> bugIds;
    for (int row = top; row <= bottom; ++row) {
        const QModelIndex source = shownList_->mapToSource(shownList_->index(row, 0));
        if (const auto record = listModel_->Record(source.row())) {
            bugIds.push_back(record->RecommendedBugId);
        }
    }
    summaries_->Want(bugIds);
}

void TForm1::BuildNotifications()
{
    notifications_ = new DesktopNotifications(this);
    notifier_ = new RecommendationNotifier(*notifications_, this);
    notifier_->showList = [this] { View1Click(); };
    notifier_->openLink = [](const QString& url) { OpenLink(QUrl(url)); };
    notifier_->showNotice = [this](const NoticeTexts& pair) { ShowNoticeWindow(pair); };
    animationRest_ = new QTimer(this);
    animationRest_->setSingleShot(true);
    animationRest_->setInterval(NotificationAnimationMs);
    connect(animationRest_, &QTimer::timeout, this, [this] {
        TrayIcon1->SetAnimate(false);
        TrayIcon1->SetIconIndex(0);
    });
}

TForm1::~TForm1()
{
    // The worker may be waiting for the server: it ends before the
    // connection does.
    scanTick_->Stop();
    summaries_->Stop();
    RunHandler([this] { FormDestroy(); });
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::BuildGrid()
{
    listModel_ = new RecommendationListModel(this);
    shownList_ = new RecommendationSortModel(listModel_, this);
    StringGrid1 = new QTableView(this);
    StringGrid1->setModel(shownList_);
    StringGrid1->setGeometry(0, 0, 577, 241);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The designed widths fit the window; a column the user widens may not.
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setWordWrap(false);
    StringGrid1->setCornerButtonEnabled(false);
    // A screen reader reads the grid as a table of rows and titled columns.
    StringGrid1->setAccessibleName(tr("Recommended bugs"));

    QHeaderView* rows = StringGrid1->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(RowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    // The title row is the grid's fixed row 0. Its edges can be dragged to
    // widen a column; the designed widths are the start.
    QHeaderView* titles = StringGrid1->horizontalHeader();
    titles->setFixedHeight(RowHeight + 1);
    titles->setMinimumSectionSize(1);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < static_cast<int>(ColumnWidths.size()); ++column) {
        StringGrid1->setColumnWidth(column, ColumnWidths[column]);
    }
    // A click on a title sorts by that column; a third click goes back to
    // log order, which is where the grid starts.
    titles->setSortIndicatorClearable(true);
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    StringGrid1->setSortingEnabled(true);
    StringGrid1->setCurrentIndex(shownList_->index(0, 0));
    listMenu_ = new RecommendationListMenu(StringGrid1, shownList_, listModel_);
}

void TForm1::BuildTray()
{
    ImageList1 = TrayFrames();
    ImageList2 = MenuImages();

    PopupMenu1 = new QMenu(this);
    View1 = PopupMenu1->addAction(ImageList2.value(ViewImage), tr("&View"));
    Options1 = PopupMenu1->addAction(ImageList2.value(OptionsImage), tr("&Options"));
    Exit1 = PopupMenu1->addAction(ImageList2.value(ExitImage), tr("&Exit"));
    connect(View1, &QAction::triggered, this, [this] { RunHandler([this] { View1Click(); }); });
    connect(Options1, &QAction::triggered, this,
            [this] { RunHandler([this] { Options1Click(); }); });
    connect(Exit1, &QAction::triggered, this, [this] { RunHandler([this] { Exit1Click(); }); });

    TrayIcon1 = new TTrayIcon(this);
    TrayIcon1->SetIcons(ImageList1);
    TrayIcon1->SetIconIndex(0);
    TrayIcon1->SetHint(tr("Tagwise Menu"));
    TrayIcon1->SetPopupMenu(PopupMenu1);
    TrayIcon1->SetAnimateInterval(200);
    // A D-Bus host's left click opens the list, as View does: hosts show the
    // menu on the right button themselves, and a left click that does
    // nothing there looks broken.
    connect(TrayIcon1, &TTrayIcon::Activated, this,
            [this] { RunHandler([this] { View1Click(); }); });
    // Carries the tray menu's actions, under the program's name.
    MenuBar1 = new QMenuBar(this);
    QMenu* programMenu = MenuBar1->addMenu(QStringLiteral("&Tagwise"));
    programMenu->addAction(View1);
    programMenu->addAction(Options1);
    programMenu->addAction(Exit1);
    MenuBar1->hide();

    trayWait_ = new QTimer(this);
    trayWait_->setSingleShot(true);
    trayWait_->setInterval(NoTrayDelayMs);
    connect(trayWait_, &QTimer::timeout, this, [this] {
        RunHandler([this] {
            if (!TrayIcon1->TrayPresent() && !ApplicationEndRequested()) {
                SetWithoutTray(true);
                View1Click();
            }
        });
    });
    connect(TrayIcon1, &TTrayIcon::TrayPresenceChanged, this,
            [this](bool present) { RunHandler([this, present] { OnTrayPresence(present); }); });
    TrayIcon1->SetVisible(true);
}

void TForm1::WatchTray(int delayMs)
{
    trayWait_->setInterval(delayMs);
    watchingTray_ = true;
    OnTrayPresence(TrayIcon1->TrayPresent());
}

void TForm1::OnTrayPresence(bool present)
{
    if (present) {
        trayWait_->stop();
        SetWithoutTray(false);
    } else if (watchingTray_ && !withoutTray_ && !trayWait_->isActive()) {
        trayWait_->start();
    }
}

void TForm1::SetWithoutTray(bool withoutTray)
{
    if (withoutTray == withoutTray_) {
        return;
    }
    withoutTray_ = withoutTray;
    const bool shown = isVisible() && !isMinimized();
    const int bar = withoutTray ? MenuBar1->sizeHint().height() : 0;
    // Changing the flags hides the window; it comes back as it was, except
    // that a window minimised for want of a tray is left to the tray now.
    setWindowFlags(withoutTray ? OrdinaryWindowFlags : TrayWindowFlags);
    MenuBar1->setGeometry(0, 0, ClientWidth, bar);
    MenuBar1->setVisible(withoutTray);
    StringGrid1->move(0, bar);
    setFixedSize(ClientWidth, ClientHeight + bar);
    if (shown) {
        // A new native window: the old one still carries what the window
        // manager last wrote on it, and a window that was once minimised and
        // restored from the taskbar would come back iconic (openbox).
        destroy();
        show();
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Qt closes every window before it ends the program, and one that
    // refuses would cancel the end: only the user's close is turned down.
    if (withoutTray_ && !ApplicationEndRequested()) {
        // Hidden, with no tray to bring it back, the program would be out of
        // reach: the close box minimises to the taskbar instead.
        event->ignore();
        showMinimized();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::ShowListOnRequest(const InstanceRequest& request)
{
    PassActivationToken(this, request.activationToken, request.startupId);
    View1Click();
    // A notice, the dialog or a message box open now keeps its place above
    // the list and the input: its modal run goes on unbroken.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) {
        modal->raise();
        modal->activateWindow();
    }
}

void TForm1::SetGridHeaders()
{
    listModel_->SetTitles({tr("Your Bug"), tr("Bug Recomm"), QStringLiteral("%"), tr("Username"),
                           tr("E-Mail"), tr("Date")});
}

void TForm1::RefreshRecommendedList()
{
    // The current column stays; the newest row becomes current.
    const int column = Col();
    listModel_->Refresh();
    // The newest record, wherever the sorting shows it.
    StringGrid1->setCurrentIndex(
        shownList_->mapFromSource(listModel_->index(listModel_->rowCount() - 1, column)));
    StringGrid1->scrollTo(StringGrid1->currentIndex());
}

void TForm1::View1Click()
{
    RefreshRecommendedList();
    if (!isVisible()) {
        CentreOnScreen();
    }
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
    StringGrid1->scrollTo(StringGrid1->currentIndex());
    shownRowsChanged_->start();
}

void TForm1::Options1Click()
{
    if (Form2 != nullptr) {
        Form2->exec();
    }
}

void TForm1::Exit1Click()
{
    RequestApplicationEnd();
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    if (summaries_->Reading()) {
        // The connection is used by one thread at a time: a short read of
        // the list's summaries ends first.
        tickWaiting_ = true;
        return;
    }
    scanTick_->Start(lista1, lista2, [this](std::exception_ptr failure) {
        // A failed tick is shown here, while the timer rests: were it armed, a
        // server that stays down would stack one more error box every minute.
        if (failure) {
            RunHandler([failure] { std::rethrow_exception(failure); });
        }
        // Armed again however the tick ended, so a passing database failure
        // does not end scanning; the next tick comes a whole interval from now.
        if (!ApplicationEndRequested()) {
            Timer1->start();
        }
        // Summaries asked for while the tick had the connection.
        summaries_->Resume();
    });
}

bool TForm1::ScanRunning() const
{
    return scanTick_->Running();
}

void TForm1::SwitchScanTimer(bool enabled)
{
    QMetaObject::invokeMethod(
        Timer1,
        [this, timer = Timer1, enabled] {
            // A tick arms the timer itself when it ends; a connection made
            // by its worker must not arm it meanwhile.
            if (enabled && scanTick_->Running()) {
                return;
            }
            if (enabled) {
                timer->start();
            } else {
                timer->stop();
            }
        },
        Qt::AutoConnection);
}

void TForm1::ScanForRecommendations()
{
    ::ScanForRecommendations(lista1, lista2, *this);
}

void TForm1::StartAnimation()
{
    animationRest_->stop();
    TrayIcon1->SetAnimate(true);
}

void TForm1::StopAnimation()
{
    if (toldByNotification_) {
        // Nobody closes a notification: the icon moves on for a while.
        animationRest_->start();
        return;
    }
    animationRest_->stop();
    TrayIcon1->SetAnimate(false);
    // The animation stops on whatever image it reached; show the resting one.
    TrayIcon1->SetIconIndex(0);
}

void TForm1::ShowNotice(const std::string& handlerName, const std::string& handlerEmail,
                        const std::string& ownBugId, const std::string& recommendedBugId,
                        const std::string& percentText)
{
    ShowRecommendation({handlerName, handlerEmail, ownBugId, recommendedBugId, percentText});
}

void TForm1::ShowRecommendation(const NoticeTexts& notice)
{
    // Read with the handler: the list has it without asking again.
    bool isNumber = false;
    const int32_t id = QString::fromStdString(notice.recommendedBugId).toInt(&isNumber);
    if (isNumber && !notice.summary.empty()) {
        summaries_->Know(id, notice.summary);
    }
    // Read for every pair, so a saved change applies from the next one.
    ProgramSettings settings;
    settings.Load();
    toldByNotification_ =
        settings.DesktopNotifications() && notifier_->Tell(notice, settings.TrackerAddress());
    if (toldByNotification_ || Recommendation == nullptr) {
        return;
    }
    // Pairs logged before this one, whose notifications the server did not
    // take, are told first, each in its turn: an open one becomes modal, so
    // that it is read before this pair takes its place.
    WatchNotice();
    modalNotice_ = true;
    const auto modalEnds = qScopeGuard([this] { modalNotice_ = false; });
    if (Recommendation->isVisible()) {
        Recommendation->hide();
        Recommendation->exec();
    }
    while (!waitingNotices_.empty() && !ApplicationEndRequested()) {
        const NoticeTexts earlier = std::move(waitingNotices_.front());
        waitingNotices_.pop_front();
        FillNotice(earlier);
        Recommendation->exec();
    }
    if (ApplicationEndRequested()) {
        return; // Exit was chosen meanwhile: the scan stops after this pair
    }
    FillNotice(notice);
    Recommendation->exec();
}

void TForm1::FillNotice(const NoticeTexts& notice)
{
    ProgramSettings settings;
    settings.Load();
    Recommendation->SetTrackerAddress(settings.TrackerAddress());
    Recommendation->SetHandlerName(notice.handlerName);
    Recommendation->SetHandlerEmail(notice.handlerEmail);
    Recommendation->SetOwnBugId(notice.ownBugId);
    Recommendation->SetRecommendedBugId(notice.recommendedBugId);
    Recommendation->SetPercentText(notice.percentText);
    Recommendation->SetSummary(notice.summary);
}

void TForm1::ShowNoticeWindow(const std::string& handlerName, const std::string& handlerEmail,
                              const std::string& ownBugId, const std::string& recommendedBugId,
                              const std::string& percentText)
{
    ShowNoticeWindow({handlerName, handlerEmail, ownBugId, recommendedBugId, percentText});
}

void TForm1::ShowNoticeWindow(const NoticeTexts& notice)
{
    if (Recommendation == nullptr) {
        return;
    }
    waitingNotices_.push_back(notice);
    ShowNextNotice();
}

void TForm1::ShowNextNotice()
{
    // A notice open now is left alone; a modal run of the scan shows the
    // waiting ones itself.
    if (Recommendation == nullptr || modalNotice_ || Recommendation->isVisible() ||
        waitingNotices_.empty() || ApplicationEndRequested()) {
        return;
    }
    WatchNotice();
    const NoticeTexts next = std::move(waitingNotices_.front());
    waitingNotices_.pop_front();
    FillNotice(next);
    Recommendation->show();
    Recommendation->raise();
    Recommendation->activateWindow();
}

void TForm1::WatchNotice()
{
    // The notice window is made after this one: watched from its first use.
    if (watchedNotice_ == Recommendation) {
        return;
    }
    watchedNotice_ = Recommendation;
    // Queued: the next one is shown once the closed one's modal run, if any,
    // has ended.
    connect(
        Recommendation, &QDialog::finished, this,
        [this] { RunHandler([this] { ShowNextNotice(); }); }, Qt::QueuedConnection);
}

void TForm1::TickBegins()
{
    // Only in that mode: otherwise a tick costs what it always has.
    ProgramSettings settings;
    settings.Load();
    if (settings.DesktopNotifications()) {
        notifier_->TickBegins();
    }
}

void TForm1::TickEnds()
{
    notifier_->TickEnds();
}

void TForm1::RefreshList()
{
    RefreshRecommendedList();
}

bool TForm1::Ending() const
{
    return ApplicationEndRequested();
}

void TForm1::FormCreate()
{
    SetGridHeaders();
    if (!FileExists("mr.cfg")) {
        // First run: without a configuration there is nothing to connect to.
        if (Form2 == nullptr || Form2->exec() != QDialog::Accepted) {
            ShowMessage((tr("Configuration was not completed!") + QString(25, ' ') + '\n' +
                         tr("Application will be finished!"))
                            .toStdString());
            RequestApplicationEnd();
            return;
        }
    }
    ConnectDatabase();
}

void TForm1::ConnectDatabase()
{
    Config config;
    config.Load("mr.cfg");
    TZConnection& connection = DataModule1->ZConnection1;
    connection.SetUser(config.DbUser());
    connection.SetPassword(config.DbPassword());
    connection.SetHostName(config.DbServer());
    connection.SetDatabase(config.DbName());
    connection.SetPort(config.DbPort());
    // A missing settings file gives the preferred mode; a damaged one the
    // verified one, told once here.
    ProgramSettings settings;
    settings.Load();
    if (!settings.LinkProblem().empty()) {
        ShowMessage(settings.LinkProblem());
    }
    connection.SetTls(settings.Tls());
    connection.SetTlsCaFile(settings.TlsCaFile());
    try {
        connection.Connect();
    } catch (const LinkSecurityError& error) {
        // Our own text, naming no host or account: it tells why the link was
        // refused rather than left unprotected.
        ShowMessage(tr("Connection error!").toStdString() + "\n" + error.what());
        RequestApplicationEnd();
    } catch (const std::exception&) {
        // The library's own text is not shown: it may name hosts and accounts.
        ShowMessage(tr("Connection error!").toStdString());
        RequestApplicationEnd();
    }
}

void TForm1::FormDestroy()
{
    if (DataModule1 != nullptr) {
        DataModule1->ZConnection1.Disconnect();
    }
}

int TForm1::RowCount() const
{
    return listModel_->rowCount() + 1;
}

int TForm1::Row() const
{
    return StringGrid1->currentIndex().row() + 1;
}

void TForm1::SetRow(int row)
{
    StringGrid1->setCurrentIndex(shownList_->index(row - 1, Col()));
    StringGrid1->scrollTo(StringGrid1->currentIndex());
}

int TForm1::Col() const
{
    return std::max(StringGrid1->currentIndex().column(), 0);
}

QString TForm1::Cell(int column, int row) const
{
    if (row == 0) {
        return shownList_->headerData(column, Qt::Horizontal).toString();
    }
    return shownList_->index(row - 1, column).data().toString();
}

void TForm1::AppendRecommendation(int32_t ownBugId, int32_t recommendedBugId, double similarity,
                                  const std::string& handlerName, const std::string& handlerEmail)
{
    ::AppendRecommendation(ownBugId, recommendedBugId, similarity, handlerName, handlerEmail);
}

bool TForm1::WasRecommended(int32_t ownBugId, int32_t recommendedBugId)
{
    return ::WasRecommended(ownBugId, recommendedBugId);
}

std::vector<RecommendationRecord> TForm1::ReadRecommendations()
{
    return ::ReadRecommendations();
}

void TForm1::LoadTaggedBugs(TaggedBugList& list, bool onlyUsersBugs, int32_t excludedStatus)
{
    ::LoadTaggedBugs(list, onlyUsersBugs, excludedStatus);
}

void TForm1::LookupHandler(int32_t bugId, std::string& handlerName, std::string& handlerEmail)
{
    std::string summary;
    ::LookupHandler(bugId, handlerName, handlerEmail, summary);
}

void TForm1::LookupHandler(int32_t bugId, std::string& handlerName, std::string& handlerEmail,
                           std::string& summary)
{
    ::LookupHandler(bugId, handlerName, handlerEmail, summary);
}

void TForm1::CentreOnScreen()
{
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

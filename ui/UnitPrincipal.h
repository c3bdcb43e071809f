#pragma once

#include "engine/ListsLoader.h"
#include "engine/ScanListener.h"
#include "engine/TaggedBugList.h"
#include "storage/RecommendationLog.h"
#include "ui/Presence.h"
#include "ui/RecommendationListModel.h"
#include "ui/Telling.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BugSummaries;
class ProgramStatus;
class QLabel;
class QAction;
class QCheckBox;
class QCloseEvent;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTableView;
class RecommendationListMenu;
class RecommendationListFilter;
class RecommendationListModel;
class RecommendationSortModel;
class QTimer;
class ScanTick;
class TTrayIcon;
class TrackerSource;
class QLabel;
struct InstanceRequest;

// The program's home window: hidden most of its life, it carries the tray
// icon and its menu, the list of every recommendation made, the scan timer
// and the two lists the scan fills. The scan tells it what to show through
// ScanListener; how the program is present on the desktop, and how a tick's
// recommendations are told, are rooms of their own it forwards to.
class TForm1 : public QWidget, public ScanListener, private PresenceWindow, private TellingWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The list of every recommendation, a view of the log (read through its
    // model: a refresh reads only the records appended since the last one).
    QTableView* StringGrid1 = nullptr;
    TTrayIcon* TrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* View1 = nullptr;
    QAction* Options1 = nullptr;
    QAction* Exit1 = nullptr;
    // View, Options and Exit on the window itself (in a "Tagwise" menu),
    // shown only while there is no tray to carry them.
    QMenuBar* MenuBar1 = nullptr;
    // Below the grid while in use (Ctrl+F, or typing in the grid): the words
    // the rows must hold, and the switch that hides done rows.
    QWidget* FilterBar = nullptr;
    QLineEdit* FilterEdit = nullptr;
    QCheckBox* HideDoneBox = nullptr;
    QTimer* Timer1 = nullptr;
    // The tray images and the menu images.
    QList<QIcon> ImageList1;
    QList<QIcon> ImageList2;
    TaggedBugList lista1;
    TaggedBugList lista2;

    // Start-up and shutdown: FormCreate runs once right after construction,
    // FormDestroy from the destructor.
    void FormCreate();
    void FormDestroy();
    void ConnectDatabase();
    // Where the tracker is read (its database or its REST API), chosen at start.
    TrackerSource& Source() const { return *source_; }
    // The reading's own state (a first read's progress, a slow tracker's
    // pace), said through the program's status line.
    void ShowTrackerState();

    void SetGridHeaders();
    void RefreshRecommendedList();
    void View1Click();
    void Options1Click();
    void Exit1Click();

    static constexpr int NoTrayDelayMs = Presence::NoTrayDelayMs;
    // Called once start-up is through: from now on, a tray missing for
    // `delayMs` brings the window up without one.
    void WatchTray(int delayMs = NoTrayDelayMs);
    // True while the window stands in for a missing tray: an ordinary window
    // with a taskbar entry and its own menu, minimised by its close box.
    bool WithoutTray() const;
    // A second start in this folder asked for the list: shown as View does,
    // brought forward with the launcher's token, below any modal window.
    void ShowListOnRequest(const InstanceRequest& request);

    // The scan tick: Timer1 is off while it runs and on again afterwards, also
    // when the tick fails (the failure itself goes on to the error display).
    // The tracker loads and the comparison run on a worker thread, so the
    // tick goes on after this returns; ScanRunning tells until when.
    void Timer1Timer();
    bool ScanRunning() const;
    // The tick itself, for tests that make it fail as an exhausted system would.
    ScanTick& ScanTicker() { return *scanTick_; }
    void ScanForRecommendations();
    // The connection's events switch Timer1 through here. They may come from
    // the scan's worker thread; a timer is only ever switched on its own.
    void SwitchScanTimer(bool enabled);

    // ScanListener: the tray icon's animation, the notice window, the grid.
    void StartAnimation() override;
    void StopAnimation() override;
    void ShowNotice(const std::string& handlerName, const std::string& handlerEmail,
                    const std::string& ownBugId, const std::string& recommendedBugId,
                    const std::string& percentText) override;
    void ShowRecommendation(const NoticeTexts& notice) override;
    void RefreshList() override;
    bool Ending() const override;
    void TickBegins() override;
    void TickEnds() override;
    // Shows the notice for a pair told by a desktop notification (its "Show",
    // or one the server did not take), without waiting for it to be closed.
    void ShowNoticeWindow(const std::string& handlerName, const std::string& handlerEmail,
                          const std::string& ownBugId, const std::string& recommendedBugId,
                          const std::string& percentText);
    void ShowNoticeWindow(const NoticeTexts& notice);
    static constexpr int NotificationAnimationMs = Telling::NotificationAnimationMs;

    // The grid counted as its users see it, sorted as shown: row 0 is the title row.
    int RowCount() const;
    int Row() const;
    void SetRow(int row);
    int Col() const;
    QString Cell(int column, int row) const;
    // What the recommended bugs are about, read for the rows shown.
    BugSummaries* Summaries() const { return summaries_; }
    // The rows' double-click and context menu.
    RecommendationListMenu* ListMenu() const { return listMenu_; }
    // What the grid leaves out: the filter's words, done rows, twins.
    RecommendationListFilter* ListFilter() const { return listFilter_; }
    // Shows the filter bar with the cursor in its field.
    void ShowFilter(const QString& typed = {});
    // Marks the selected rows (or the current one) done, or not done again.
    void MarkSelectedDone(bool done = true);
    // What the program is doing: said in the tray's tooltip and, while the
    // list has no record, in the list itself.
    ProgramStatus& Status() const { return *status_; }
    // The list's empty state, over the grid while the log holds no record.
    QLabel* EmptyListLabel() const { return emptyList_; }

    // The recommendation log and the tracker reads, reached through the window.
    void AppendRecommendation(int32_t ownBugId, int32_t recommendedBugId, double similarity,
                              const std::string& handlerName, const std::string& handlerEmail);
    bool WasRecommended(int32_t ownBugId, int32_t recommendedBugId);
    std::vector<RecommendationRecord> ReadRecommendations();
    void LoadTaggedBugs(TaggedBugList& list, bool onlyUsersBugs, int32_t excludedStatus);
    void LookupHandler(int32_t bugId, std::string& handlerName, std::string& handlerEmail);
    // The same with the bug's summary, read in the same statement.
    void LookupHandler(int32_t bugId, std::string& handlerName, std::string& handlerEmail,
                       std::string& summary);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // PresenceWindow and TellingWindow.
    void ShowList() override;
    void ShowListWith(const std::vector<std::pair<int32_t, int32_t>>& pairs) override;
    void ArrangeForTray(bool withoutTray) override;
    void KnowSummary(int32_t bugId, const std::string& summary) override;

    ProgramStatus* status_ = nullptr;
    QLabel* emptyList_ = nullptr;
    void ShowStatus(const QString& line);
    // Ends the start-up as a cancelled first run does, with its message.
    void EndUnconfigured();
    // Declared before the tick, which uses it until it is stopped.
    std::unique_ptr<TrackerSource> source_;
    ListsLoader sourceLoader_;
    // The source "tagwise.ini" names, made anew when it is another than the
    // one made; only before the first connection, while no tick runs.
    void ChooseTrackerSource();
    ScanTick* scanTick_ = nullptr;
    // Connects through the REST API; empty, or why not.
    std::string ConnectTrackerApi();
    // The wait from the end of a tick to the next: the standard minute,
    // longer where the source spaces the ticks.
    std::chrono::milliseconds NextTickInterval() const;
    RecommendationListModel* listModel_ = nullptr;
    RecommendationSortModel* shownList_ = nullptr;
    RecommendationListMenu* listMenu_ = nullptr;
    RecommendationListFilter* listFilter_ = nullptr;
    QTimer* filterTyped_ = nullptr;
    Presence* presence_ = nullptr;
    Telling* telling_ = nullptr;

    void BuildGrid();
    void BuildSummaries();
    // Asks for the summaries of the rows on screen, once the view has settled.
    void WantShownSummaries();
    BugSummaries* summaries_ = nullptr;
    QTimer* shownRowsChanged_ = nullptr;
    // A tick came while a summary read had the connection: it starts when that ends.
    bool tickWaiting_ = false;
    void BuildTray();
    void BuildFilter();
    void CentreOnScreen();
    // Places the menu bar, the grid and the filter bar in the window.
    void LayOut();
    // The size and the column widths the user left, from "tagwise.ini".
    void RestoreListLayout();
    void KeepListLayout();
    // The source rows of the selection (or of the current row).
    std::vector<int> SelectedSourceRows() const;
    RecommendationListModel::PairFacts FactsOf(const RecommendationRecord& record) const;
    bool fixedSize_ = false;
    // The user, for the list's tooltips: the API token's user on that way
    // in, else the Mantis user of "mr.cfg"; read at the connection and after
    // the dialog.
    std::string mantisUser_;
    void ReadMantisUser();
};

extern TForm1* Form1;

#include "ui/UnitPrincipal.h"

#include "db/TrackerReads.h"
#include "db/UnitData.h"
#include "engine/BugRetrieval.h"
#include "engine/BugSummaries.h"
#include "engine/ProgramStatus.h"
#include "engine/RecommendationScan.h"
#include "engine/RestTrackerSource.h"
#include "engine/ScanSession.h"
#include "engine/ScanTick.h"
#include "engine/TrackerCopy.h"
#include "engine/TrackerSource.h"
#include "platform/DatabaseError.h"
#include "platform/ExclusiveFile.h"
#include "platform/FolderInstance.h"
#include "platform/LocaleText.h"
#include "platform/Messages.h"
#include "platform/gui/ApplicationEnd.h"
#include "platform/gui/Artwork.h"
#include "platform/gui/DesignFont.h"
#include "platform/gui/ErrorDisplay.h"
#include "platform/gui/ScreenPlacement.h"
#include "platform/gui/TrayIcon.h"
#include "storage/Config.h"
#include "storage/ProgramSettings.h"
#include "ui/RecommendationListFilter.h"
#include "ui/RecommendationListMenu.h"
#include "ui/RecommendationListModel.h"
#include "ui/RecommendationSortModel.h"
#include "ui/UnitConfigApp.h"
#include "ui/UnitRecommendation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <set>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

constexpr int ClientWidth = 575;
constexpr int ClientHeight = 244;
constexpr int RowHeight = 17;
constexpr std::array<int, 7> ColumnWidths{70, 70, 48, 134, 148, 80, 240};
// Small enough for any screen, big enough for a few rows of a few columns.
constexpr QSize SmallestList(240, 120);
// How long typing may pause before the filter narrows the list.
constexpr int FilterPauseMs = 150;
constexpr int ViewImage = 4;
constexpr int OptionsImage = 2;
constexpr int ExitImage = 0;

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, Presence::WindowFlags(false))
{
    setWindowTitle(tr("View Recommended Bugs"));
    // Sizeable where the window floats anyway; fixed where only that keeps a
    // tiling compositor from stretching it over the screen.
    fixedSize_ = FloatsOnlyAtFixedSize(QGuiApplication::platformName());
    if (fixedSize_) {
        setFixedSize(ClientWidth, ClientHeight);
    } else {
        setMinimumSize(SmallestList);
        resize(ClientWidth, ClientHeight);
    }
    setFont(DesignFont());
    setWindowIcon(ProgramIcon());
    // The close box only hides a top-level widget; this one must never count
    // towards ending the program, which lives on in the tray.
    setAttribute(Qt::WA_QuitOnClose, false);

    status_ = new ProgramStatus(this);
    BuildGrid();
    BuildFilter();

    Timer1 = new QTimer(this);
    Timer1->setInterval(60000);
    // Timer1Timer guards the tick itself, so that a failure is shown before
    // the timer is armed again.
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    ChooseTrackerSource();
    scanTick_ = new ScanTick(
        *this,
        [this](int32_t bugId, std::string& name, std::string& email, std::string& summary) {
            source_->LookupHandler(bugId, name, email, summary);
        },
        [this](TaggedBugList& own, TaggedBugList& all, const std::string& mantisUser) {
            return sourceLoader_(own, all, mantisUser);
        },
        [this] { source_->Interrupt(); }, this);
    scanTick_->SetStatus(status_);
    scanTick_->SetNextInterval([this] { return NextTickInterval(); });

    BuildTray();
    presence_ = new Presence(*TrayIcon1, *this, *this, this);
    connect(status_, &ProgramStatus::Changed, this, &TForm1::ShowStatus);
    ShowStatus(status_->Text());
    telling_ = new Telling(*TrayIcon1, *this, this);
    BuildSummaries();
    RestoreListLayout();
    TrayIcon1->SetVisible(true);
}

void TForm1::BuildSummaries()
{
    summaries_ = new BugSummaries(
        [this](const std::vector<int32_t>& bugIds) { return source_->ReadSummaries(bugIds); },
        [this] { source_->Interrupt(); }, this);
    // The connection is the tick's while it runs; one that is not up is not
    // made here, where a failure would go unseen.
    summaries_->mayRead = [this] { return !scanTick_->Running() && source_->Connected(); };
    summaries_->idle = [this] {
        if (std::exchange(tickWaiting_, false)) {
            RunHandler([this] { Timer1Timer(); });
        }
    };
    summaries_->arrived = [this](const std::vector<int32_t>& bugIds) {
        listModel_->SummariesArrived(bugIds);
    };
    listModel_->SetSummaries([this](int32_t bugId) { return summaries_->Find(bugId); });
    listFilter_->knownSummaries = [this] { return summaries_->Known(); };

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
    StringGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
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
    listFilter_ = new RecommendationListFilter(*listModel_, *shownList_, this);
    listModel_->SetFacts([this](const RecommendationRecord& record) { return FactsOf(record); });
    listMenu_->markDone = [this](bool done) { MarkSelectedDone(done); };
    listMenu_->selectedMarks = [this] {
        RecommendationListMenu::SelectedMarks marks{false, false};
        for (const int row : SelectedSourceRows()) {
            if (const auto record = listModel_->Record(row)) {
                const bool done = listFilter_->IsDone(record->OwnBugId, record->RecommendedBugId);
                (done ? marks.someDone : marks.someNotDone) = true;
            }
        }
        return marks;
    };
    listMenu_->doneHidden = [this] { return listFilter_->HideDone(); };
    listMenu_->hideDone = [this](bool hide) {
        HideDoneBox->setChecked(hide);
        if (hide) {
            ShowFilter();
        }
    };
    StringGrid1->installEventFilter(this);

    // Before the first record, the rows' room says what the program is
    // doing rather than showing one blank row.
    emptyList_ = new QLabel;
    emptyList_->setAlignment(Qt::AlignCenter);
    emptyList_->setWordWrap(true);
    emptyList_->setMargin(8);
    emptyList_->setAutoFillBackground(true);
    // Laid over the rows' whole room, whatever size the view gives it.
    auto* room = new QVBoxLayout(StringGrid1->viewport());
    room->setContentsMargins(0, 0, 0, 0);
    room->addWidget(emptyList_);
    const auto whenEmpty = [this] { emptyList_->setVisible(listModel_->RecordCount() == 0); };
    connect(listModel_, &QAbstractItemModel::rowsInserted, this, whenEmpty);
    connect(listModel_, &QAbstractItemModel::rowsRemoved, this, whenEmpty);
    connect(listModel_, &QAbstractItemModel::modelReset, this, whenEmpty);
    whenEmpty();
}

void TForm1::BuildFilter()
{
    FilterBar = new QWidget(this);
    auto* row = new QHBoxLayout(FilterBar);
    row->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(tr("&Filter:"), FilterBar);
    FilterEdit = new QLineEdit(FilterBar);
    FilterEdit->setClearButtonEnabled(true);
    FilterEdit->setPlaceholderText(tr("Words the rows hold"));
    FilterEdit->setAccessibleName(tr("Filter"));
    label->setBuddy(FilterEdit);
    HideDoneBox = new QCheckBox(tr("&Hide done"), FilterBar);
    row->addWidget(label);
    row->addWidget(FilterEdit, 1);
    row->addWidget(HideDoneBox);
    FilterBar->hide();
    FilterEdit->installEventFilter(this);

    filterTyped_ = new QTimer(this);
    filterTyped_->setSingleShot(true);
    filterTyped_->setInterval(FilterPauseMs);
    connect(filterTyped_, &QTimer::timeout, this,
            [this] { RunHandler([this] { listFilter_->SetText(FilterEdit->text()); }); });
    connect(FilterEdit, &QLineEdit::textChanged, this, [this] { filterTyped_->start(); });
    connect(HideDoneBox, &QCheckBox::toggled, this,
            [this](bool hide) { RunHandler([this, hide] { listFilter_->SetHideDone(hide); }); });
    listFilter_->narrowed = [this] {
        // The rows left: the newest of them current, as after a refresh.
        if (!StringGrid1->currentIndex().isValid() && shownList_->rowCount() > 0) {
            StringGrid1->setCurrentIndex(shownList_->index(shownList_->rowCount() - 1, 0));
        }
        shownRowsChanged_->start();
    };
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] { ShowFilter(); });
}

void TForm1::ShowFilter(const QString& typed)
{
    if (FilterBar->isHidden()) {
        FilterBar->show();
        LayOut();
    }
    FilterEdit->setFocus();
    if (!typed.isEmpty()) {
        FilterEdit->insert(typed);
    } else {
        FilterEdit->selectAll();
    }
}

std::vector<int> TForm1::SelectedSourceRows() const
{
    std::vector<int> rows;
    QModelIndexList selected = StringGrid1->selectionModel()->selectedRows();
    if (selected.isEmpty() && StringGrid1->currentIndex().isValid()) {
        selected.push_back(StringGrid1->currentIndex());
    }
    for (const QModelIndex& index : selected) {
        const QModelIndex source = shownList_->mapToSource(index);
        if (source.isValid()) {
            rows.push_back(source.row());
        }
    }
    return rows;
}

void TForm1::MarkSelectedDone(bool done)
{
    const std::vector<int> rows = SelectedSourceRows();
    if (!rows.empty() && !listFilter_->MarkDone(rows, done)) {
        ShowMessage(tr("Could not write the done marks!").toStdString());
    }
}

RecommendationListModel::PairFacts TForm1::FactsOf(const RecommendationRecord& record) const
{
    RecommendationListModel::PairFacts facts;
    // Handled by the user: theirs too, open or closed.
    facts.alsoYours = IsMantisUser(record.HandlerName, mantisUser_);
    // The lists are the tick's while it runs.
    if (scanTick_->Running()) {
        return facts;
    }
    const std::string own = std::to_string(record.OwnBugId);
    const std::string other = std::to_string(record.RecommendedBugId);
    const auto tagsOf = [](const TaggedBugList& list, const std::string& key) {
        QStringList tags;
        for (int row = 1; row <= list.Count(); ++row) {
            if (list.Key(row) == key) {
                tags += QString::fromStdString(list.Value(row)).split(' ', Qt::SkipEmptyParts);
            }
        }
        return tags;
    };
    for (int row = 1; row <= lista1.Count() && !facts.alsoYours; ++row) {
        facts.alsoYours = lista1.Key(row) == other;
    }
    const QStringList otherTags = tagsOf(lista2, other);
    QStringList ownTags = tagsOf(lista2, own);
    ownTags.removeDuplicates();
    for (const QString& tag : ownTags) {
        if (otherTags.contains(tag)) {
            facts.sharedTags.push_back(tag);
        }
    }
    return facts;
}

void TForm1::LayOut()
{
    const int bar =
        MenuBar1 != nullptr && !MenuBar1->isHidden() ? MenuBar1->sizeHint().height() : 0;
    const int filter =
        FilterBar != nullptr && !FilterBar->isHidden() ? FilterBar->sizeHint().height() : 0;
    if (MenuBar1 != nullptr) {
        MenuBar1->setGeometry(0, 0, width(), bar);
    }
    if (FilterBar != nullptr) {
        FilterBar->setGeometry(0, height() - filter, width(), filter);
    }
    // As designed: the grid a little wider and shorter than the window.
    StringGrid1->setGeometry(0, bar, width() + 2, height() - bar - filter - 3);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void TForm1::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        KeepListLayout();
    }
}

void TForm1::RestoreListLayout()
{
    ProgramSettings settings;
    settings.Load();
    if (settings.ListWidth() > 0) {
        const QSize size(std::max(settings.ListWidth(), SmallestList.width()),
                         std::max(settings.ListHeight(), SmallestList.height()));
        if (fixedSize_) {
            setFixedSize(size);
        } else {
            resize(size);
        }
    }
    const std::vector<int> widths = settings.ListColumnWidths();
    for (int column = 0; column < static_cast<int>(widths.size()) &&
                         column < StringGrid1->horizontalHeader()->count();
         ++column) {
        StringGrid1->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    }
}

void TForm1::KeepListLayout()
{
    ProgramSettings settings;
    // A damaged file is left as it is: saving it would drop what keeps the
    // link to the database protected until the user saves the dialog.
    if (!settings.Load() && FileExists(ProgramSettings::FileName)) {
        return;
    }
    const int bar = MenuBar1->isHidden() ? 0 : MenuBar1->sizeHint().height();
    std::vector<int> widths;
    for (int column = 0; column < StringGrid1->horizontalHeader()->count(); ++column) {
        widths.push_back(StringGrid1->columnWidth(column));
    }
    const bool designed =
        width() == ClientWidth && height() - bar == ClientHeight &&
        std::equal(widths.begin(), widths.end(), ColumnWidths.begin(), ColumnWidths.end());
    if ((settings.ListWidth() == 0 && designed) ||
        (settings.ListWidth() == width() && settings.ListHeight() == height() - bar &&
         settings.ListColumnWidths() == widths)) {
        return; // nothing new to keep
    }
    if (settings.SetListSize(width(), height() - bar) && settings.SetListColumnWidths(widths)) {
        settings.SaveQuietly();
    }
}

void TForm1::ShowStatus(const QString& line)
{
    presence_->ShowStatus(line);
    // Nothing of the list can be trusted to say it while records hide the
    // empty state: the title does, for as long as the keyring is awaited.
    setWindowTitle(status_->Current() == ProgramStatus::State::WaitingForKeyring
                       ? tr("View Recommended Bugs (waiting for the desktop's keyring)")
                       : tr("View Recommended Bugs"));
    emptyList_->setText(line);
    emptyList_->setAccessibleName(line);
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
    TrayIcon1->SetHint(Presence::TrayHint(QString()));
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
}

void TForm1::WatchTray(int delayMs)
{
    presence_->WatchTray(delayMs);
}

bool TForm1::WithoutTray() const
{
    return presence_->WithoutTray();
}

void TForm1::ArrangeForTray(bool withoutTray)
{
    const bool shown = isVisible() && !isMinimized();
    const int before = MenuBar1->isHidden() ? 0 : MenuBar1->sizeHint().height();
    const int bar = withoutTray ? MenuBar1->sizeHint().height() : 0;
    // Changing the flags hides the window; it comes back as it was, except
    // that a window minimised for want of a tray is left to the tray now.
    setWindowFlags(Presence::WindowFlags(withoutTray));
    MenuBar1->setVisible(withoutTray);
    // The menu bar comes on top of the list, which keeps its size.
    const QSize size(width(), height() - before + bar);
    if (fixedSize_) {
        setFixedSize(size);
    } else {
        setMinimumSize(SmallestList.width(), SmallestList.height() + bar);
        resize(size);
    }
    LayOut();
    if (shown) {
        // A new native window: the old one still carries what the window
        // manager last wrote on it, and a window that was once minimised and
        // restored from the taskbar would come back iconic (openbox).
        destroy();
        show();
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == StringGrid1) {
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            StringGrid1->currentIndex().isValid()) {
            RunHandler([this] { listMenu_->OpenRecommendedBug(StringGrid1->currentIndex()); });
            return true;
        }
        // Typing in the grid filters it, as in a file manager.
        const QString text = key->text();
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0 &&
            !text.isEmpty() && text.front().isPrint() && !text.front().isSpace()) {
            ShowFilter(text);
            return true;
        }
    } else if (watched == FilterEdit) {
        if (key->key() == Qt::Key_Escape) {
            // Back to every row, and to the grid.
            FilterEdit->clear();
            listFilter_->SetText({});
            if (!HideDoneBox->isChecked()) {
                FilterBar->hide();
                LayOut();
            }
            StringGrid1->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter) {
            filterTyped_->stop();
            listFilter_->SetText(FilterEdit->text());
            StringGrid1->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (presence_->CloseMinimises()) {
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
    presence_->ShowListOnRequest(request);
}

void TForm1::ShowList()
{
    View1Click();
}

void TForm1::ShowListWith(const std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    View1Click();
    std::set<std::pair<int32_t, int32_t>> wanted(pairs.begin(), pairs.end());
    // Logged in this tick: among the newest records, unless another program
    // appended many meanwhile.
    const int records = static_cast<int>(listModel_->RecordCount());
    const int oldest = std::max(0, records - 2 * static_cast<int>(pairs.size()) - 256);
    QItemSelection selection;
    QModelIndex first;
    for (int row = records - 1; row >= oldest && !wanted.empty(); --row) {
        const auto record = listModel_->Record(row);
        if (!record || wanted.erase({record->OwnBugId, record->RecommendedBugId}) == 0) {
            continue;
        }
        const QModelIndex shown = shownList_->mapFromSource(listModel_->index(row, 0));
        if (!shown.isValid()) {
            continue; // filtered out or hidden
        }
        selection.select(shown, shown.siblingAtColumn(shownList_->columnCount() - 1));
        if (!first.isValid() || shown.row() < first.row()) {
            first = shown;
        }
    }
    if (!first.isValid()) {
        return;
    }
    StringGrid1->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    StringGrid1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    StringGrid1->scrollTo(first);
}

void TForm1::SetGridHeaders()
{
    listModel_->SetTitles({tr("Your Bug"), tr("Bug Recomm"), QStringLiteral("%"), tr("Username"),
                           tr("E-Mail"), tr("Date"), tr("Summary")});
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
    if (Form2 != nullptr && Form2->exec() == QDialog::Accepted) {
        ReadMantisUser();
    }
}

void TForm1::ReadMantisUser()
{
    // The token's user where the tracker is read with one: the name the
    // tracker gives handlers, whatever "mr.cfg" says.
    mantisUser_ = source_->UserName();
    if (mantisUser_.empty()) {
        Config config;
        if (config.Load("mr.cfg")) {
            mantisUser_ = config.MantisUser();
        }
    }
}

void TForm1::Exit1Click()
{
    if (isVisible()) {
        KeepListLayout(); // the window is not hidden by the user now
    }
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
        // does not end scanning; the next tick comes a whole interval from
        // now, longer for a tracker whose reads are costly.
        Timer1->setInterval(static_cast<int>(NextTickInterval().count()));
        if (!ApplicationEndRequested()) {
            Timer1->start();
        }
        // Summaries asked for while the tick had the connection.
        summaries_->Resume();
    });
}

std::chrono::milliseconds TForm1::NextTickInterval() const
{
    return source_->TickInterval(std::chrono::minutes(1));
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
    telling_->StartAnimation();
}

void TForm1::StopAnimation()
{
    telling_->StopAnimation();
}

void TForm1::ShowNotice(const std::string& handlerName, const std::string& handlerEmail,
                        const std::string& ownBugId, const std::string& recommendedBugId,
                        const std::string& percentText)
{
    ShowRecommendation({handlerName, handlerEmail, ownBugId, recommendedBugId, percentText});
}

void TForm1::ShowRecommendation(const NoticeTexts& notice)
{
    telling_->Tell(notice);
}

void TForm1::KnowSummary(int32_t bugId, const std::string& summary)
{
    summaries_->Know(bugId, summary);
}

void TForm1::ShowNoticeWindow(const std::string& handlerName, const std::string& handlerEmail,
                              const std::string& ownBugId, const std::string& recommendedBugId,
                              const std::string& percentText)
{
    ShowNoticeWindow({handlerName, handlerEmail, ownBugId, recommendedBugId, percentText});
}

void TForm1::ShowNoticeWindow(const NoticeTexts& notice)
{
    telling_->ShowNoticeWindow(notice);
}

void TForm1::TickBegins()
{
    telling_->TickBegins();
}

void TForm1::TickEnds()
{
    telling_->TickEnds();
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
        status_->Configuring();
        if (Form2 == nullptr || Form2->exec() != QDialog::Accepted) {
            EndUnconfigured();
            return;
        }
    }
    ConnectDatabase();
}

void TForm1::EndUnconfigured()
{
    ShowMessage((tr("Configuration was not completed!") + QString(25, ' ') + '\n' +
                 tr("Application will be finished!"))
                    .toStdString());
    RequestApplicationEnd();
}

namespace {

// The server's reason, which names the account and the host but never the
// password; a password it would repeat is blotted out all the same.
std::string ReasonShown(std::string reason, const std::string& password)
{
    constexpr std::size_t ShortestBlotted = 4; // shorter ones would blot ordinary words
    if (password.size() >= ShortestBlotted) {
        for (std::size_t at = reason.find(password); at != std::string::npos;
             at = reason.find(password, at + 3)) {
            reason.replace(at, password.size(), "***");
        }
    }
    return reason;
}

} // namespace

void TForm1::ChooseTrackerSource()
{
    const TrackerSource::Kind chosen = ChosenTrackerSource();
    if (source_ != nullptr && source_->Which() == chosen) {
        return;
    }
    if (chosen == TrackerSource::Kind::RestApi) {
        source_ = std::make_unique<RestTrackerSource>();
    } else {
        source_ = MakeDatabaseSource();
    }
    // Made once for the source: the database's loader keeps its copy of
    // the tracker from tick to tick.
    sourceLoader_ = source_->Loader();
}

void TForm1::ConnectDatabase()
{
    // A wrong value typed once must not lock the user out: the message says
    // why, and the dialog, with the stored values, lets them mend it.
    for (;;) {
        // Until the first connection, the way in is the one the dialog saved
        // (a first run's, or one mended after a failure); a source saved
        // later applies at the next start, like the account.
        ChooseTrackerSource();
        status_->Connecting();
        // Whose bugs the tooltips call "yours".
        ReadMantisUser();
        std::string reason;
        if (source_->Which() == TrackerSource::Kind::RestApi) {
            reason = ConnectTrackerApi();
            if (reason.empty()) {
                ReadMantisUser(); // the token's user, known now
                status_->Connected(QDateTime::currentDateTime().addMSecs(Timer1->interval()));
                SwitchScanTimer(true);
                return;
            }
        } else {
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
                status_->Connected(QDateTime::currentDateTime().addMSecs(Timer1->interval()));
                return;
            } catch (const LinkSecurityError& error) {
                // Our own text: it tells why the link was refused rather than
                // left unprotected.
                reason = error.what();
            } catch (const std::exception& error) {
                reason = ReasonShown(error.what(), config.DbPassword());
            }
        }
        status_->ConnectionFailed(reason);
        ShowMessage(tr("Connection error!").toStdString() + (reason.empty() ? "" : "\n" + reason));
        if (ApplicationEndRequested()) {
            return; // Exit was chosen while the message was open
        }
        status_->Configuring();
        if (Form2 == nullptr || Form2->exec() != QDialog::Accepted) {
            if (!ApplicationEndRequested()) {
                EndUnconfigured();
            }
            return;
        }
    }
}

std::string TForm1::ConnectTrackerApi()
{
    auto& rest = static_cast<RestTrackerSource&>(*source_);
    rest.stateChanged = [this] { ShowTrackerState(); };
    // Our own texts and the server's status: never the token.
    return rest.Connect();
}

void TForm1::ShowTrackerState()
{
    // A first read's progress while it lasts; a slow tracker's pace beside
    // the last scan's result.
    const QString state = source_->State();
    if (source_->Pacing()) {
        status_->SetPace(state);
    } else {
        status_->SetPace(QString());
        if (!state.isEmpty()) {
            status_->SetProgress(state);
        }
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
    LookupHandler(bugId, handlerName, handlerEmail, summary);
}

void TForm1::LookupHandler(int32_t bugId, std::string& handlerName, std::string& handlerEmail,
                           std::string& summary)
{
    try {
        source_->LookupHandler(bugId, handlerName, handlerEmail, summary);
    } catch (const BugOutOfSight&) {
        // Nothing found: the texts stay as they were.
    }
}

void TForm1::CentreOnScreen()
{
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

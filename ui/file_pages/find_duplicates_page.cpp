/*
 * Carries a duplicate search from the walk through the comparison to a grouped list, then acts on
 * the files chosen in it. The run reports through signals: collecting drives the overlay,
 * comparing the gauge and memo, and the end fills m_list, the page's own record of members, groups
 * and selection. Row i of the model and member i of m_list must stand for the same file, so code
 * here that drops rows brings both into step and goes through ListChanged. Trash, delete and link
 * actions run as a job on copies; a generation number keeps their outcome off a list replaced
 * meanwhile.
 */
#include "ui/file_pages/find_duplicates_page.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedLayout>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "duplicates/dup_action_texts.h"
#include "duplicates/dup_run.h"
#include "duplicates/dup_texts.h"
#include "duplicates/reopened_groups.h"
#include "findpage/find_request.h"
#include "platform/file_attributes.h"
#include "results/result_actions.h"
#include "results/result_list_model.h"
#include "results/row_texts.h"
#include "results/saved_list.h"
#include "ui/common/link_label.h"
#include "ui/common/location_picker.h"
#include "ui/common/object_names.h"
#include "ui/common/result_columns.h"
#include "ui/file_pages/kept_mark_delegate.h"
#include "ui/file_pages/request_panels.h"

namespace corvid {
namespace {

// The "Collecting Data" animation: one step per folder entered.
const char* const kSpinner[] = {" /", " ---", " \\", " l"};
// One entry per value of `folders % 4` in OnCollecting, as in kSpinner; a change in length has to
// be made in all three places.
const char* const kCollecting[] = {"Collecting Data", "Collecting Data .", "Collecting Data . .",
                                   "Collecting Data . . ."};

// Never folders: only files can be identical.
constexpr TFixedAttribute kNoFolders[] = {{.Bit = kAttrDirectory, .State = Qt::Unchecked}};

// The base class keeps a reference to this object, and FixedAttributes refers to kNoFolders, so
// both live at namespace scope for the whole run of the program.
const TFileSearchPageSetup kSetup{
    .Names = names::kFindDuplicates,
    .FixedAttributes = kNoFolders,
    .Columns = {QStringLiteral("Name"), QStringLiteral("Location"), QStringLiteral("Size"),
                QStringLiteral("Modified"), QStringLiteral("Crc"), QStringLiteral("Bytes")},
    .SaveRequest = {.Caption = QStringLiteral("Save Result"),
                    .Filter = QStringLiteral("Save Result (*.cvqq)"),
                    .DefaultSuffix = QStringLiteral("cvqq")},
    .OpenRequest = {.Caption = QStringLiteral("Previous Searches"),
                    .Filter = QStringLiteral("Saved Duplicate Search Results (*.cvqq)")},
};

}  // namespace

TFindDuplicatesPage::TFindDuplicatesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history,
                                         std::shared_ptr<TChecksumReader> reader, QWidget* parent)
    : TFileSearchPage(kSetup, dialogs, files, history, parent) {
    // The run works on the base's model. Members of this class are destroyed before those of the
    // base, so the run is gone before the model is.
    m_run = std::make_unique<TDupRun>(*m_model, std::move(reader));
    m_actions->DuplicateList = true;
    Assemble(BuildResults());

    connect(m_run.get(), &TDupRun::searchBegan, this, &TFindDuplicatesPage::OnSearchBegan);
    connect(m_run.get(), &TDupRun::collecting, this, &TFindDuplicatesPage::OnCollecting);
    connect(m_run.get(), &TDupRun::comparingStarted, this, &TFindDuplicatesPage::OnComparingStarted);
    connect(m_run.get(), &TDupRun::comparing, this, &TFindDuplicatesPage::OnComparing);
    connect(m_run.get(), &TDupRun::searchFinished, this, &TFindDuplicatesPage::OnSearchFinished);
    QCheckBox* hideZeroSize =
        MakeHeadingBox(QStringLiteral("Don't show Zero Size Files"), names::kHideZeroSizeBox);
    // A user's click emits toggled first and then clicked; a change made by code through
    // setChecked emits toggled alone.
    connect(hideZeroSize, &QCheckBox::toggled, this, &TFindDuplicatesPage::SetHideZeroSize);
    connect(hideZeroSize, &QCheckBox::clicked, this, &TFindDuplicatesPage::HideZeroSizeClicked);
    ResetToStartup();
}

TFindDuplicatesPage::~TFindDuplicatesPage() = default;

// The view comes from BuildResultList and is reached later through ResultList(); in this class
// m_list is the record of members and selection, not the tree view.
QWidget* TFindDuplicatesPage::BuildResults() {
    auto* right = new QWidget;
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);

    auto* stackHost = new QWidget;
    auto* stack = new QStackedLayout(stackHost);
    // StackAll keeps the list visible under the overlay, so showing and hiding the overlay is
    // enough to switch between them.
    stack->setStackingMode(QStackedLayout::StackAll);
    QTreeView* list = BuildResultList();
    // selectedRows() in TakeSelectionFromView reports a row when its cells in all columns are
    // selected, which whole-row selection ensures.
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The delegate asks m_list at paint time whether a row is the kept one, which is why a change
    // of selection ends with a viewport update.
    auto* marks = new TKeptMarkDelegate(
        TResultListModel::ColName, TResultListModel::ColLocation, TResultListModel::ColModified,
        [this](int row) { return m_list.IsKept(static_cast<std::size_t>(row)); }, list);
    list->setItemDelegate(marks);
    // The base connected the delegate replaced above; the new one needs its own connection to end
    // a rename from the menu.
    connect(marks, &QAbstractItemDelegate::closeEditor, this, [this] { m_actions->RenameFromMenu = false; });
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFindDuplicatesPage::TakeSelectionFromView);
    list->header()->setSectionsClickable(false);  // the list keeps the group order
    // Six columns share a small window, and the groups arrive all at once: the rows' own texts
    // decide, only the time has a sample.
    new TResultColumns(list, QLatin1String(names::kFindDuplicates.List),
                       {{.Column = 1 + kDupSize},
                        {.Column = 1 + kDupModified, .Samples = {WidestModifiedText()}, .ToTheMinute = true},
                        // The checksum only tells groups apart: it gives way to the name first.
                        {.Column = 1 + kDupCrc, .MaxShare = 0.12},
                        {.Column = 1 + kDupBytes}},
                       TResultListModel::ColName, TResultListModel::ColLocation);
    stack->addWidget(list);
    stack->addWidget(BuildOverlay());
    m_overlay->hide();
    v->addWidget(stackHost, 1);

    m_gaugeGroup = new QWidget;
    m_gaugeGroup->setObjectName(QLatin1String(names::kGaugeGroup));
    auto* gaugeRow = new QHBoxLayout(m_gaugeGroup);
    gaugeRow->setContentsMargins(0, 0, 0, 0);
    m_gauge = new QProgressBar;
    m_gauge->setObjectName(QLatin1String(names::kGauge));
    m_gauge->setRange(0, 100);
    m_cancelLink = MakeLink(QStringLiteral(" Cancel"), names::kCancelComparison);
    connect(m_cancelLink, &QLabel::linkActivated, this, [this] {
        // The gauge and its link serve two jobs. For a running file action the click just asks for
        // an end, and FinishAction hides the gauge later; otherwise it ends the comparison and
        // tidies up at once.
        if (m_actionJob.Busy()) {
            m_actionJob.Cancel();
            return;
        }
        m_run->CancelComparison();
        ShowOverlay(false);
        m_gaugeGroup->hide();
    });
    gaugeRow->addWidget(m_gauge, 1);
    gaugeRow->addWidget(m_cancelLink);
    m_gaugeGroup->hide();
    v->addWidget(m_gaugeGroup);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_panels->CategoryBoxes());
    bottom->addStretch();
    v->addLayout(bottom);
    // The result line and what acts on the whole result on a row of their own.
    bottom = new QHBoxLayout;
    m_resultLine = new QLabel;
    m_resultLine->setObjectName(QLatin1String(names::kDuplicateResultLine));
    bottom->addWidget(m_resultLine, 1);
    m_removeZeroSize = new QPushButton(QStringLiteral("Remove Zero Size Files from the List"));
    m_removeZeroSize->setObjectName(QLatin1String(names::kRemoveZeroSize));
    m_removeZeroSize->hide();
    connect(m_removeZeroSize, &QPushButton::clicked, this, &TFindDuplicatesPage::RemoveZeroSizeFiles);
    bottom->addWidget(m_removeZeroSize);
    bottom->addWidget(PreviousSearchesLink());
    v->addLayout(bottom);
    // What the list can give back, beside what selects and acts on its files: the category boxes
    // above need the row's width in a small window.
    bottom = new QHBoxLayout;
    m_reclaimLine = new QLabel;
    m_reclaimLine->setObjectName(QStringLiteral("ReclaimLine"));
    m_reclaimLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_reclaimLine->setWordWrap(true);  // the exact byte count stays in sight in a small window
    bottom->addWidget(m_reclaimLine, 1);
    BuildSelectionMenus(bottom);
    v->addLayout(bottom);
    return right;
}

QWidget* TFindDuplicatesPage::BuildOverlay() {
    m_overlay = new QWidget;
    m_overlay->setObjectName(QLatin1String(names::kDuplicateOverlay));
    m_overlay->setAutoFillBackground(true);
    auto* overlayLayout = new QVBoxLayout(m_overlay);
    m_overlayCaption = new QLabel;
    QFont big = m_overlayCaption->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_overlayCaption->setFont(big);
    m_spinner = new QGroupBox(QStringLiteral(" /"));
    m_spinner->setObjectName(QLatin1String(names::kDuplicateSpinner));
    auto* spinnerLayout = new QVBoxLayout(m_spinner);
    m_memo = new QPlainTextEdit;
    m_memo->setObjectName(QLatin1String(names::kDuplicateMemo));
    m_memo->setReadOnly(true);
    spinnerLayout->addWidget(m_memo);
    overlayLayout->addWidget(m_overlayCaption);
    overlayLayout->addWidget(m_spinner, 1);
    return m_overlay;
}

QString TFindDuplicatesPage::ResultLine() const {
    return m_resultLine->text();
}
// Switching this on takes zero-size rows out of the shown list; switching it off brings none back
// until a new search, whose run gets the flag from StartRun.
void TFindDuplicatesPage::SetHideZeroSize(bool hide) {
    m_hideZeroSize = hide;
    // At once on the list shown, not only on the next search.
    if (hide && HasZeroSizeRows()) RemoveZeroSizeFiles();
}

bool TFindDuplicatesPage::HasZeroSizeRows() const {
    const TResultRows& rows = m_model->Rows();
    return std::any_of(rows.begin(), rows.end(), [](const TResultRow& r) { return r.ZeroSize(); });
}

void TFindDuplicatesPage::PrepareSearch() {
    m_reopenedList = false;
    m_removeZeroSize->hide();
    m_memo->clear();
    m_memoLines = 0;
}

void TFindDuplicatesPage::StartRun(const TFindRequest& request) {
    // The criteria live in the run's engine and are filled in place, so this has to come before
    // Start.
    FillCriteria(request, CategoryMasks(request), m_run->Engine().Criteria());
    m_run->Start(m_panels->IgnoreJunctions(), m_hideZeroSize);
}

void TFindDuplicatesPage::StopSearch() {
    // While files are compared, a stop takes the same path as the Cancel link, so the overlay and
    // gauge are hidden in one place.
    if (State() == TPageState::Comparing)
        emit m_cancelLink->linkActivated(QString());
    else
        TFileSearchPage::StopSearch();
}

void TFindDuplicatesPage::StopRun() {
    m_run->Stop();
}
bool TFindDuplicatesPage::RunBusy() const {
    return m_run->Busy();
}

void TFindDuplicatesPage::OnSearchBegan() {
    PreviousSearchesLink()->setEnabled(false);
    m_panels->Locations().SetModesEnabled(false);
    SetExportMissingVisible(false);
    m_spinner->setTitle(QStringLiteral(" /"));
    m_overlayCaption->setText(QStringLiteral("Collecting Data"));
    ShowOverlay(true);
    m_resultLine->clear();
    m_panels->SetSaveLinksVisible(false);
    // FinishAction compares this number with the one noted at the action's start and leaves a
    // newer list alone.
    ++m_listGeneration;
    m_list.SetMembers({});
    m_reclaimLine->clear();
}

void TFindDuplicatesPage::OnCollecting(int folders, const QString& folder) {
    // At 6 folders the step is 2: " \" and "Collecting Data . .". An empty folder name moves the
    // animation but leaves the status line as it is.
    const int step = folders % 4;
    m_spinner->setTitle(QLatin1String(kSpinner[step]));
    m_overlayCaption->setText(QLatin1String(kCollecting[step]));
    if (!folder.isEmpty()) {
        m_lastStatus = folder;
        emit statusText(folder);
    }
}

void TFindDuplicatesPage::OnComparingStarted(bool aborted) {
    // An aborted walk still goes on to compare what it has collected; the status line then names
    // the last folder OnCollecting saw.
    if (aborted) emit statusText(QStringLiteral("Search cancelled - ") + m_lastStatus);
    m_gauge->setValue(0);
    m_gaugeGroup->show();
    m_cancelLink->show();
    m_panels->ShowPleaseWait(true);
    // From now on StopSearch goes to the Cancel link instead of the base class.
    SetState(TPageState::Comparing);
}

void TFindDuplicatesPage::OnComparing(int gauge, const QString& caption, const QStringList& paths) {
    m_gauge->setValue(gauge);
    m_overlayCaption->setText(caption);
    // The memo shows the files being compared and starts afresh past 200 lines: of a batch only the
    // lines that would still stand are written.
    qsizetype keepFrom = 0;
    bool cleared = false;
    // With 150 lines shown and a batch of 120, the count reaches 200 at i = 50: the memo is
    // cleared and paths 50 to 119 are written, leaving the count at 70.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (m_memoLines >= 200) {
            m_memoLines = 0;
            keepFrom = i;
            cleared = true;
        }
        ++m_memoLines;
    }
    if (cleared) m_memo->clear();
    m_memo->appendPlainText(paths.mid(keepFrom).join(QLatin1Char('\n')));
}

void TFindDuplicatesPage::OnSearchFinished(const QString& statusLine, const QString& resultLine, bool) {
    emit statusText(WithHiddenFilters(statusLine));
    // Back to idle before the searchRunning signal, so its receivers find the page ready for a new
    // search.
    ReturnToIdle();
    m_resultLine->setText(resultLine);
    m_gaugeGroup->hide();
    emit searchRunning(false);
    ShowSaveLinksForResult();
    ShowOverlay(false);
    m_gauge->setValue(0);
    m_panels->ShowPleaseWait(false);
    PreviousSearchesLink()->setEnabled(true);
    m_panels->Locations().SetModesEnabled(true);
    m_list.SetMembers(m_run->TakeMembers());
    // The run's members are usable if there is one per row; otherwise row numbers would point at
    // the wrong files, and the members are built from the rows instead.
    if (m_list.Members().size() != static_cast<std::size_t>(m_model->rowCount())) TakeMembersFromRows();
    ListChanged();
}

void TFindDuplicatesPage::ShowOverlay(bool show) {
    m_overlay->setVisible(show);
    // setVisible does not change the stacking order; without raise the list could cover the
    // overlay.
    if (show) m_overlay->raise();
}

void TFindDuplicatesPage::ShowSaveLinksForResult() {
    // An empty result keeps the links hidden, as OnSearchBegan left them: there is nothing to
    // save.
    if (m_model->rowCount() == 0) return;
    m_panels->SetSaveLinksVisible(true);
    if (!m_hideZeroSize && HasZeroSizeRows()) m_removeZeroSize->show();
}

void TFindDuplicatesPage::AfterRowsRemoved() {
    // A file gone from the list leaves its group; a group left with one file is none any more.
    std::vector<std::string> listed;
    listed.reserve(m_model->Rows().size());
    for (const TResultRow& r : m_model->Rows()) listed.push_back(r.FullPathBytes());
    // Runs once the model has lost rows: FollowRows gets the paths still listed, brings the
    // members into step and returns which of the remaining rows must go too. If one file of a pair
    // was trashed, the other one is removed here.
    RemoveRows(m_list.FollowRows(listed));
    // The model shaded the groups left; the marks follow the rows that are left.
    m_model->RefreshMissingMarks();
    m_resultLine->setText(DupResultLine(static_cast<std::size_t>(m_model->rowCount()), false));
    ListChanged();
}

void TFindDuplicatesPage::RemoveRows(const std::vector<bool>& gone) {
    // The list state already left these rows: the view's selection while they go is not the user's.
    m_showingSelection = true;
    // `gone` is indexed by row and may be shorter than the model; rows past its end stay.
    m_model->RemoveRowsIf([&gone](int row) {
        return static_cast<std::size_t>(row) < gone.size() && gone[static_cast<std::size_t>(row)];
    });
    m_showingSelection = false;
}

// Called after the rows, groups or members have changed. It hides the zero-size button once that
// has lost its purpose but does not show it; that is left to the code that fills the list.
void TFindDuplicatesPage::ListChanged() {
    if (m_model->rowCount() == 0 && m_list.Members().empty())
        m_reclaimLine->clear();
    else
        m_reclaimLine->setText(corvid::ReclaimLine(m_list.Reclaimable()));
    if (!HasZeroSizeRows()) m_removeZeroSize->hide();
    ShowSelection();
}

QString TFindDuplicatesPage::ReclaimLine() const {
    return m_reclaimLine->text();
}

void TFindDuplicatesPage::RemoveZeroSizeFiles() {
    // Ticking the box over a reopened list leads here twice, through toggled and then clicked; the
    // second call finds no such rows and keeps the result line.
    if (!HasZeroSizeRows()) return;
    m_model->RemoveRowsIf([this](int row) { return m_model->Row(row).ZeroSize(); });
    AfterRowsRemoved();
    // AfterRowsRemoved writes a result line of its own, so this text has to come after it. The
    // count includes the loss of files left alone in their group.
    m_resultLine->setText(QString::number(m_model->rowCount()) + QStringLiteral(" Identical Files") +
                          QStringLiteral(" Left After Removing Zero Size Files"));
    m_removeZeroSize->hide();
}

void TFindDuplicatesPage::HideZeroSizeClicked() {
    if (m_reopenedList) RemoveZeroSizeFiles();
}

bool TFindDuplicatesPage::OpenSavedList(const QString& path, bool fromPreviousSearches) {
    // The list is replaced only when the whole file was read.
    TResultRows rows;
    if (!ReportLoadError(LoadResultList(rows, path), m_dialogs)) return false;
    // With this set, AfterFileAction leaves the rows of trashed files in the list; FindClicked
    // resets it.
    m_actions->KeepMissingRows = true;
    m_reopenedList = fromPreviousSearches;
    MarkMissingRows(rows);
    // The groups are worked out while `rows` still holds the data; the next call moves it into the
    // model.
    std::vector<std::uint32_t> groups = ReopenedListGroups(rows);
    m_model->SetRows(std::move(rows));
    m_model->SetGroups(std::move(groups));
    m_model->RefreshMissingMarks();
    m_model->SetMissingMarksOn(true);
    SetExportMissingVisible(false);
    m_resultLine->setText(DupResultLine(static_cast<std::size_t>(m_model->rowCount()), false));
    ++m_listGeneration;
    TakeMembersFromRows();
    ListChanged();
    if (!fromPreviousSearches && HasZeroSizeRows()) m_removeZeroSize->show();
    emit statusText(QString());  // the last search's line does not describe this list
    return true;
}

void TFindDuplicatesPage::AfterFileAction(const QString& verb) {
    // Cut and copy change no rows yet; a cut row leaves later, when the base's watch finds its
    // file gone.
    if (verb == QLatin1String("delete") && !m_actions->KeepMissingRows) AfterRowsRemoved();
}

void TFindDuplicatesPage::BuildSelectionMenus(QHBoxLayout* row) {
    // The keys act while the focus is anywhere on the page, as the menus' items do.
    const auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* action = menu->addAction(text);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A WidgetWithChildrenShortcut works for the widgets the action was added to and their
        // children. The menu alone would not do, as it is closed while the user works in the page.
        addAction(action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_selectMenu = new QMenu(this);
    const struct {
        const char* Text;
        QKeySequence Keys;
        TKeepRule Rule;
    } rules[] = {
        {"All but the &Newest in Each Group", QKeySequence(Qt::CTRL | Qt::Key_1), TKeepRule::Newest},
        {"All but the &Oldest in Each Group", QKeySequence(Qt::CTRL | Qt::Key_2), TKeepRule::Oldest},
        {"All but the &Shortest Path in Each Group", QKeySequence(Qt::CTRL | Qt::Key_3),
         TKeepRule::ShortestPath},
        {"All but the &Longest Path in Each Group", QKeySequence(Qt::CTRL | Qt::Key_4),
         TKeepRule::LongestPath},
        {"All but the First in a &Folder…", QKeySequence(Qt::CTRL | Qt::Key_5), TKeepRule::FirstIn},
        {"All but the First &Not in a Folder…", QKeySequence(Qt::CTRL | Qt::Key_6), TKeepRule::NotIn},
    };
    // fromUtf8 because some texts contain an ellipsis; the rule is copied into the slot since
    // `rules` is gone when the function returns.
    for (const auto& rule : rules)
        add(m_selectMenu, QString::fromUtf8(rule.Text), rule.Keys,
            [this, r = rule.Rule] { SelectAllBut(r); });
    m_selectMenu->addSeparator();
    add(m_selectMenu, QStringLiteral("&Invert Selection"), QKeySequence(Qt::CTRL | Qt::Key_I),
        &TFindDuplicatesPage::InvertSelection);
    add(m_selectMenu, QStringLiteral("&Clear Selection"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
        &TFindDuplicatesPage::ClearSelection);

    m_actionMenu = new QMenu(this);
    add(m_actionMenu, QStringLiteral("Move to &Trash"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
        [this] { ActOnSelection(TDupAction::Trash); });
    add(m_actionMenu, QStringLiteral("&Delete Permanently…"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
        [this] { ActOnSelection(TDupAction::Delete); });
    add(m_actionMenu, QStringLiteral("Replace with &Hard Links"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), [this] { ActOnSelection(TDupAction::HardLink); });
    add(m_actionMenu, QStringLiteral("Replace with &Reflink Clones"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] { ActOnSelection(TDupAction::Reflink); });
    m_actionMenu->addSeparator();
    add(m_actionMenu, QStringLiteral("&Save List…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
        &TFindDuplicatesPage::SaveSelectionList);

    const auto button = [row](const QString& text, QMenu* menu) {
        auto* b = new QToolButton;
        b->setText(text);
        b->setMenu(menu);
        b->setPopupMode(QToolButton::InstantPopup);
        row->addWidget(b);
        return b;
    };
    m_selectButton = button(QStringLiteral("Select"), m_selectMenu);
    m_actionButton = button(QStringLiteral("Act on Selection"), m_actionMenu);
}

void TFindDuplicatesPage::TakeMembersFromRows() {
    // A list the search did not make here (an opened file, or rows changed by a rename): each row's
    // file is looked at now, and the actions check against that.
    TDupMembers members;
    const TResultRows& rows = m_model->Rows();
    const std::vector<std::uint32_t>& groups = m_model->Groups();
    members.reserve(rows.size());
    // Member i must describe row i. A row without a group number gets its own row number as group,
    // and a negative size counts as 0.
    for (std::size_t i = 0; i < rows.size(); ++i)
        members.push_back(
            {.Path = rows[i].FullPathBytes(),
             .Group = i < groups.size() ? groups[i] : static_cast<std::uint32_t>(i),
             .Seen = {.Size = static_cast<std::uint64_t>(std::max<std::int64_t>(rows[i].Size, 0))}});
    // Sorts row numbers rather than the members: paths c, a, b give the order 1, 2, 0, and the
    // members keep their row order.
    std::vector<std::size_t> order(members.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&members](std::size_t a, std::size_t b) { return members[a].Path < members[b].Path; });
    LookAtMembers(members, order);
    m_list.SetMembers(std::move(members));
}

void TFindDuplicatesPage::ShowSelection() {
    QItemSelection selection;
    const TDupSelection& chosen = m_list.Selection();
    const int rows = std::min(m_model->rowCount(), static_cast<int>(chosen.Selected.size()));
    // Neighbouring selected rows become one range, which keeps the selection small for a long
    // list: rows 0, 1, 2 and 5 give 0 to 2 and 5 to 5.
    for (int row = 0; row < rows;) {
        if (!chosen.Selected[static_cast<std::size_t>(row)]) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < rows && chosen.Selected[static_cast<std::size_t>(last) + 1]) ++last;
        selection.select(m_model->index(row, 0), m_model->index(last, m_model->columnCount() - 1));
        row = last + 1;
    }
    // selectionChanged fires during select(); the flag stops TakeSelectionFromView from writing
    // the same selection back as if the user had made it.
    m_showingSelection = true;
    ResultList()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_showingSelection = false;
    ResultList()->viewport()->update();
}

void TFindDuplicatesPage::TakeSelectionFromView() {
    if (m_showingSelection) return;
    // Starts with nothing selected and has one entry per member, so a row past the members is
    // ignored rather than written out of range.
    std::vector<bool> selected(m_list.Members().size());
    for (const QModelIndex& index : ResultList()->selectionModel()->selectedRows())
        if (static_cast<std::size_t>(index.row()) < selected.size())
            selected[static_cast<std::size_t>(index.row())] = true;
    m_list.SetSelected(std::move(selected));
    ResultList()->viewport()->update();
}

void TFindDuplicatesPage::SelectAllBut(TKeepRule rule) {
    if (m_actionJob.Busy()) return;
    TKeepChoice choice{.Rule = rule};
    // FirstIn and NotIn need a folder; a cancelled dialog leaves the selection as it was.
    if (rule == TKeepRule::FirstIn || rule == TKeepRule::NotIn) {
        const QString folder = m_dialogs.ExistingFolder(
            rule == TKeepRule::FirstIn ? QStringLiteral("Keep the First File in This Folder")
                                       : QStringLiteral("Keep the First File Not in This Folder"),
            QDir::homePath());
        if (folder.isEmpty()) return;
        choice.Folder = folder.toStdString();
    }
    m_list.ApplyRule(choice);
    ShowSelection();
}

void TFindDuplicatesPage::InvertSelection() {
    if (m_actionJob.Busy()) return;
    m_list.Invert();
    ShowSelection();
}

void TFindDuplicatesPage::ClearSelection() {
    if (m_actionJob.Busy()) return;
    m_list.Clear();
    ShowSelection();
}

void TFindDuplicatesPage::ActOnSelection(TDupAction action) {
    // Refused during a search as well, whose rows and members are still changing.
    if (m_actionJob.Busy() || RunBusy()) return;
    // The action works on members by row number, so after a mismatch the members are taken anew
    // from the rows and the selection is read back from the view.
    if (m_list.Members().size() != static_cast<std::size_t>(m_model->rowCount())) {
        TakeMembersFromRows();
        TakeSelectionFromView();
    }
    const std::size_t selected = m_list.SelectedCount();
    const QString title = QStringLiteral("Corvid Seek");
    if (selected == 0) {
        m_dialogs.Message(title,
                          QStringLiteral("No file is selected. The Select menu selects all but one file in "
                                         "each group."),
                          TMessageIcon::Information);
        return;
    }
    // A group selected whole still keeps its first file, so fewer files go than are selected.
    if (const std::size_t whole = m_list.WholeGroups().size(); whole > 0) {
        const QString ask =
            QStringLiteral(
                "Every file of %1 is selected. The first file of each such group "
                "will be kept. Go on?")
                .arg(whole == 1 ? QStringLiteral("1 group") : QStringLiteral("%1 groups").arg(whole));
        if (!m_dialogs.Ask(title, ask, TMessageIcon::Warning)) return;
    }
    const QString files = selected == 1 ? QStringLiteral("the selected file")
                                        : QStringLiteral("the %1 selected files").arg(selected);
    QString ask;
    switch (action) {
        case TDupAction::Trash:
            ask = QStringLiteral("Move %1 to the trash?").arg(files);
            break;
        case TDupAction::Delete: {
            const std::uint64_t bytes = m_list.SelectedBytes();
            // The two-string arg replaces %1 and %2 in one pass; the second call then fills %3
            // with the exact count.
            ask = QStringLiteral(
                      "Delete %1 permanently? %2 (%3 bytes) will be gone for good; this cannot be "
                      "undone.")
                      .arg(files, RoundedBytes(bytes))
                      .arg(bytes);
            break;
        }
        case TDupAction::HardLink:
            ask = QStringLiteral(
                      "Replace %1 with hard links to the file kept in each group? A linked path "
                      "takes the kept file's permissions, owner and times.")
                      .arg(files);
            break;
        case TDupAction::Reflink:
            ask = QStringLiteral(
                      "Replace %1 with reflink clones of the file kept in each group? Their bytes "
                      "will share the kept file's storage where the file system allows it.")
                      .arg(files);
            break;
    }
    if (!m_dialogs.Ask(title, ask,
                       action == TDupAction::Delete ? TMessageIcon::Warning : TMessageIcon::Question))
        return;

    m_action = action;
    m_actionTotal = selected;
    m_actionGeneration = m_listGeneration;
    // What the previous action left is cleared before the job starts: steps are appended to
    // m_steps, and a cancel flag still set would reach the new action.
    m_steps.clear();
    m_stepInbox.Clear();
    m_summary = {};
    m_actionCancel = false;
    m_gauge->setValue(0);
    m_gaugeGroup->show();
    m_cancelLink->show();
    // The buttons are disabled, yet the menu actions belong to the page too and their shortcuts
    // stay live; the Busy() checks in the slots that change the selection or start an action cover
    // those.
    ResultList()->setEnabled(false);
    m_selectButton->setEnabled(false);
    m_actionButton->setEnabled(false);
    // The work has copies of its own: the window's list stays the window's.
    m_actionJob.Start(
        [this, members = m_list.Members(), selection = m_list.Selection(),
         request =
             TActionRequest{.Action = action, .Helpers = ActionHelpersForThisMachine()}](const TJobCancel&) {
            m_summary = ApplyDupAction(members, selection, request, m_actionCancel,
                                       [this](const TActionStep& step) { m_stepInbox.Push(step); });
        },
        {.OnTick =
             [this] {
                 std::vector<TActionStep> steps = m_stepInbox.Take();
                 m_steps.insert(m_steps.end(), steps.begin(), steps.end());
                 // 50 steps of 200 selected files show 25 percent.
                 if (m_actionTotal > 0)
                     m_gauge->setValue(static_cast<int>(m_steps.size() * 100 / m_actionTotal));
             },
         .OnFinish = [this](const std::string&) { FinishAction(); },
         .OnCancel = [this] { m_actionCancel = true; }});
}

void TFindDuplicatesPage::FinishAction() {
    m_gaugeGroup->hide();
    ResultList()->setEnabled(true);
    m_selectButton->setEnabled(true);
    m_actionButton->setEnabled(true);
    // RemoveActedOn changes the members, while the report needs them as they were before the
    // removal.
    const TDupMembers before = m_list.Members();
    // A list replaced while the action ran is not the one the steps name.
    if (m_actionGeneration == m_listGeneration) {
        // The list state drops the acted-on files first and answers by row, so the model can
        // follow.
        RemoveRows(m_list.RemoveActedOn(m_steps));
        m_model->RefreshMissingMarks();
        m_resultLine->setText(DupResultLine(static_cast<std::size_t>(m_model->rowCount()), false));
        ListChanged();
    }
    // Long paths wrap to several lines in the box: a few of them, and the rest counted, keep its OK
    // button on a laptop's screen.
    constexpr std::size_t kReportedFiles = 8;
    m_dialogs.Message(QStringLiteral("Corvid Seek"),
                      ActionReport(m_action, m_summary, m_steps, before, kReportedFiles),
                      m_summary.Skipped > 0 ? TMessageIcon::Warning : TMessageIcon::Information);
    emit actionFinished();
}

void TFindDuplicatesPage::SaveSelectionList() {
    // The view has the last word on what is selected; IsSelected below reads the record this call
    // updates.
    TakeSelectionFromView();
    const TDupMembers& members = m_list.Members();
    QByteArray text;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (m_list.IsSelected(i)) text += QByteArray::fromStdString(members[i].Path) + '\n';
    if (text.isEmpty()) {
        m_dialogs.Message(QStringLiteral("Corvid Seek"),
                          QStringLiteral("No file is selected: there is no list to save."),
                          TMessageIcon::Information);
        return;
    }
    const QString path = m_dialogs.SaveFileName({.Caption = QStringLiteral("Save List"),
                                                 .Filter = QStringLiteral("Text Files (*.txt)"),
                                                 .DefaultSuffix = QStringLiteral("txt")});
    if (path.isEmpty()) return;
    QSaveFile file(path);
    // commit is reached after a complete write and then puts the new file in place of the old one;
    // if an earlier step fails, an existing file keeps its contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        m_dialogs.Message(
            QStringLiteral("Corvid Seek"),
            QStringLiteral("The list could not be saved to \"%1\": %2").arg(path, file.errorString()),
            TMessageIcon::Error);
}

}  // namespace corvid

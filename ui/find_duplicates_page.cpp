/*
 * Runs a duplicate search, shows its progress and lets the user act on the groups found.
 * FindClicked fills the engine's criteria and starts m_run, whose signals then drive the page from
 * OnSearchBegan through collecting and comparing to OnSearchFinished. During that time an overlay
 * covers the list, and a gauge with a cancel link appears once comparing starts. The run, the file
 * actions and the list share m_model. Code that removes or replaces rows follows up with
 * RebuildShades, because the shading of the groups is computed from the whole list.
 */
#include "ui/find_duplicates_page.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "duplicates/detection.h"
#include "duplicates/dup_request.h"
#include "duplicates/dup_row.h"
#include "duplicates/dup_run.h"
#include "findpage/find_request.h"
#include "platform/desktop/dialogs.h"
#include "results/file_operations.h"
#include "results/result_actions.h"
#include "results/result_list_model.h"
#include "results/saved_list.h"
#include "shell/search_history.h"
#include "ui/list_selection.h"
#include "ui/request_panels.h"

namespace corvid {
namespace {

// The "Collecting Data" animation: one step per folder entered.
const char* const kSpinner[] = {" /", " ---", " \\", " l"};
// OnCollecting indexes this table and the one above with folders % 4, so both need exactly four
// entries.
const char* const kCollecting[] = {"Collecting Data", "Collecting Data .", "Collecting Data . .",
                                   "Collecting Data . . ."};

}  // namespace

TFindDuplicatesPage::TFindDuplicatesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history,
                                         TOwnerQueue& queue, std::shared_ptr<TChecksumReader> reader,
                                         QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_files(files), m_history(history) {
    setObjectName(QStringLiteral("FindDuplicateFilesPage"));
    m_model = std::make_unique<TResultListModel>(
        nullptr, QStringList{QStringLiteral("Name"), QStringLiteral("Location"), QStringLiteral("Size"),
                             QStringLiteral("Modified"), QStringLiteral("Crc"), QStringLiteral("Bytes")});
    m_run = std::make_unique<TDupRun>(*m_model, queue, std::move(reader));
    m_actions = std::make_unique<TResultActions>(*m_model, m_dialogs, m_files);
    // Set once for the life of the page; the actions object is shared by the double click, the
    // menu and the inline rename.
    m_actions->DuplicateList = true;

    m_panels = new TRequestPanels(kDuplicateNames, m_dialogs);
    connect(m_panels, &TRequestPanels::findClicked, this, &TFindDuplicatesPage::FindClicked);
    connect(m_panels, &TRequestPanels::saveClicked, this, &TFindDuplicatesPage::SaveSearch);
    connect(m_panels, &TRequestPanels::resultsCleared, this, [this] { m_model->Clear(); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_panels);
    // BuildResults places the category boxes owned by m_panels, so the panels have to be created
    // before this call.
    layout->addWidget(BuildResults(), 1);

    // These connections come after BuildResults because the slots write to the overlay, gauge and
    // labels made there.
    connect(m_run.get(), &TDupRun::searchBegan, this, &TFindDuplicatesPage::OnSearchBegan);
    connect(m_run.get(), &TDupRun::collecting, this, &TFindDuplicatesPage::OnCollecting);
    connect(m_run.get(), &TDupRun::comparingStarted, this, &TFindDuplicatesPage::OnComparingStarted);
    connect(m_run.get(), &TDupRun::comparing, this, &TFindDuplicatesPage::OnComparing);
    connect(m_run.get(), &TDupRun::searchFinished, this, &TFindDuplicatesPage::OnSearchFinished);
    connect(m_model.get(), &TResultListModel::nameEdited, this,
            [this](int row, const QString& name) { m_actions->ApplyRename(row, name); });

    m_cutWatch = new QTimer(this);
    m_cutWatch->setInterval(500);
    connect(m_cutWatch, &QTimer::timeout, this, [this] {
        // Removing rows can empty or shorten a group, so the shades are computed again, but only
        // when something was dropped.
        if (m_actions->DropVanishedCutRows() > 0) RebuildShades();
    });
    // Comes last, as it needs both the panels and the model.
    ResetToStartup();
}

TFindDuplicatesPage::~TFindDuplicatesPage() = default;

// Builds the right side from top to bottom: the list with its overlay, the gauge row, the category
// boxes and the result line. The widgets start without parents and get them from the layouts. The
// gauge row, the overlay and the zero-size button start hidden and are shown by the handlers when
// their phase comes.
QWidget* TFindDuplicatesPage::BuildResults() {
    auto* right = new QWidget;
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);

    auto* stackHost = new QWidget;
    auto* stack = new QStackedLayout(stackHost);
    // StackAll keeps the list in place beneath the overlay, so progress is shown by raising and
    // hiding the overlay and not by switching pages.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_list = new QTreeView;
    m_list->setObjectName(QStringLiteral("FoundFilesdup"));
    m_list->setModel(m_model.get());
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->header()->setSectionsClickable(false);  // the list keeps the group order
    // One width per column, in the order of the captions given to the model in the constructor. A
    // new column needs a new width and a higher loop limit.
    const int widths[] = {80, 347, 50, 60, 50, 50};
    for (int i = 0; i < 6; ++i) m_list->setColumnWidth(i, widths[i]);
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) m_actions->OpenRow(index.row());
    });
    connect(m_list, &QTreeView::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Without a selection there is nothing for the entries to act on, so no menu opens. The
        // menu and its export entry are created further down, which is early enough because this
        // runs only on a click.
        if (SelectedRows(m_list).empty()) return;
        m_exportMissing->setVisible(m_model->HasMarkedMissing());
        m_listMenu->popup(m_list->viewport()->mapToGlobal(pos));
    });

    m_overlay = new QWidget;
    m_overlay->setObjectName(QStringLiteral("panel1"));
    // A plain widget paints no background of its own, and the list would show through without
    // this.
    m_overlay->setAutoFillBackground(true);
    auto* overlayLayout = new QVBoxLayout(m_overlay);
    m_overlayCaption = new QLabel;
    QFont big = m_overlayCaption->font();
    // Relative to the default font, so the caption follows the desktop's setting: a 9 point font
    // gives 13.
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_overlayCaption->setFont(big);
    m_spinner = new QGroupBox(QStringLiteral(" /"));
    m_spinner->setObjectName(QStringLiteral("suiGroupBox18"));
    auto* spinnerLayout = new QVBoxLayout(m_spinner);
    m_memo = new QPlainTextEdit;
    m_memo->setObjectName(QStringLiteral("Memo5"));
    m_memo->setReadOnly(true);
    spinnerLayout->addWidget(m_memo);
    overlayLayout->addWidget(m_overlayCaption);
    overlayLayout->addWidget(m_spinner, 1);
    stack->addWidget(m_list);
    stack->addWidget(m_overlay);
    m_overlay->hide();
    v->addWidget(stackHost, 1);

    m_gaugeGroup = new QWidget;
    m_gaugeGroup->setObjectName(QStringLiteral("gaugegroup"));
    auto* gaugeRow = new QHBoxLayout(m_gaugeGroup);
    gaugeRow->setContentsMargins(0, 0, 0, 0);
    m_gauge = new QProgressBar;
    m_gauge->setObjectName(QStringLiteral("Gauge1"));
    // OnComparing passes its gauge value straight to setValue, so that value has to be a
    // percentage.
    m_gauge->setRange(0, 100);
    m_cancelLink = MakeLink(QStringLiteral(" Cancel"), "Cancelsort");
    connect(m_cancelLink, &QLabel::linkActivated, this, [this] {
        // Only the comparison is cancelled here. The overlay and the gauge go at once, without
        // waiting for OnSearchFinished, which hides them too; hiding twice does no harm.
        m_run->CancelComparison();
        ShowOverlay(false);
        m_gaugeGroup->hide();
    });
    gaugeRow->addWidget(m_gauge, 1);
    gaugeRow->addWidget(m_cancelLink);
    m_gaugeGroup->hide();
    v->addWidget(m_gaugeGroup);

    m_listMenu = new QMenu(this);
    QAction* showMenu = m_listMenu->addAction(QStringLiteral("Show Context Menu"));
    connect(showMenu, &QAction::triggered, this, &TFindDuplicatesPage::ShowFileActionsMenu);
    QAction* openLocation = m_listMenu->addAction(QStringLiteral("Open File Location"));
    QFont bold = openLocation->font();
    bold.setBold(true);
    openLocation->setFont(bold);
    // The default entry is bold to match the double click convention of desktop menus, although
    // the double click on a row opens the file itself.
    m_listMenu->setDefaultAction(openLocation);
    connect(openLocation, &QAction::triggered, this, [this] {
        if (m_list->currentIndex().isValid()) m_actions->OpenLocation(m_list->currentIndex().row());
    });
    m_exportMissing = m_listMenu->addAction(QStringLiteral("Export List of Missing Files"));
    m_exportMissing->setVisible(false);
    connect(m_exportMissing, &QAction::triggered, this, [this] { m_actions->ExportMissingList(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_panels->CategoryBoxes());
    bottom->addStretch();
    v->addLayout(bottom);
    // The result line and what acts on the whole result on a row of their own.
    bottom = new QHBoxLayout;
    m_resultLine = new QLabel;
    m_resultLine->setObjectName(QStringLiteral("Label26"));
    bottom->addWidget(m_resultLine, 1);
    m_removeZeroSize = new QPushButton(QStringLiteral("Remove Zero Size Files"));
    m_removeZeroSize->setObjectName(QStringLiteral("rz"));
    m_removeZeroSize->hide();
    connect(m_removeZeroSize, &QPushButton::clicked, this, &TFindDuplicatesPage::RemoveZeroSizeFiles);
    bottom->addWidget(m_removeZeroSize);
    m_previousSearches = MakeLink(QStringLiteral("Previous Searches:"), "Label28");
    connect(m_previousSearches, &QLabel::linkActivated, this, [this] { PreviousSearches(); });
    bottom->addWidget(m_previousSearches);
    v->addLayout(bottom);
    return right;
}

QPushButton* TFindDuplicatesPage::FindButton() const {
    return m_panels->FindButton(0);
}
QString TFindDuplicatesPage::ResultLine() const {
    return m_resultLine->text();
}
void TFindDuplicatesPage::SetLocation(const QString& folder) {
    m_panels->SetLocation(folder);
}
void TFindDuplicatesPage::FillHistory(const QStringList& entries) {
    m_panels->FillHistory(entries);
}
void TFindDuplicatesPage::SetHideZeroSize(bool hide) {
    // Only stored: the rows shown do not change. The value is read when the next search starts and
    // when its result decides on the zero-size button.
    m_hideZeroSize = hide;
}

TFindRequest TFindDuplicatesPage::Request() const {
    return m_panels->Request();
}

void TFindDuplicatesPage::ResetToStartup() {
    m_panels->Reset();
    m_model->Clear();
}

void TFindDuplicatesPage::ReturnToIdle() {
    m_panels->ReturnToIdle();
}

void TFindDuplicatesPage::FindClicked() {
    // From here the list counts as a search result and no longer as a reopened file, so
    // HideZeroSizeClicked leaves it alone.
    m_reopenedList = false;
    m_actions->KeepMissingRows = false;
    // The button's caption is what tells this page whether a search runs. Any text other than
    // "Find" is taken as a request to stop, so changing the word in one place would break the
    // toggle.
    if (m_panels->FindButton(0)->text() != QLatin1String("Find")) {
        m_run->Stop();
        ReturnToIdle();
        return;
    }
    const bool single = m_panels->SingleLocation();
    // With a single location the chooser's choice stands in for the selected locations while the
    // request is read and the run started, and is taken out again afterwards. Request() has to
    // come after this line.
    if (single) m_panels->SetSelectedLocations(m_panels->ChooserLocations());
    const TFindRequest request = Request();
    // The history can refuse the file name, and the click then ends before the inputs are locked
    // or searchRunning is sent.
    if (!m_history.Record(request.FileName, m_dialogs)) return;
    m_panels->LockSearchInputs();
    m_removeZeroSize->hide();
    m_model->SetMissingMarksOn(false);
    m_memo->clear();
    // The count is kept apart from the memo's text, so both have to be reset together; otherwise
    // OnComparing would clear the memo too early.
    m_memoLines = 0;
    emit searchRunning(true);
    m_panels->SetHeadersEnabled(true);

    TSearchCriteria& criteria = m_run->Engine().Criteria();
    // criteria refers to the engine's own object, so the request is written straight into it, and
    // this has to happen before Start.
    FillCriteria(request, CategoryMasks(request), criteria);
    m_run->Start(m_panels->IgnoreJunctions(), m_hideZeroSize);
    if (single) m_panels->SetSelectedLocations({});
    if (!single && request.SelectedLocations.isEmpty()) {
        m_dialogs.Inform(QStringLiteral("Please Add at Least One Directory in Locations to be Searched."));
        m_panels->SetButtons(QStringLiteral("Find"));
        m_panels->UnlockSearchInputs();
        return;
    }
    // Start may return with nothing left running, and then the buttons must not read "Stop".
    if (m_run->Busy()) m_panels->SetButtons(QStringLiteral("Stop"));
}

// Puts the page in its collecting state. The caption and the spinner start at the same texts as
// step 0 of the two tables, so the first folders continue the animation without a jump. The link
// and the location modes disabled here are enabled again in OnSearchFinished.
void TFindDuplicatesPage::OnSearchBegan() {
    m_previousSearches->setEnabled(false);
    m_panels->SetLocationModesEnabled(false);
    m_exportMissing->setVisible(false);
    m_spinner->setTitle(QStringLiteral(" /"));
    m_overlayCaption->setText(QStringLiteral("Collecting Data"));
    ShowOverlay(true);
    m_resultLine->clear();
    m_panels->SetSaveLinksVisible(false);
}

void TFindDuplicatesPage::OnCollecting(int folders, const QString& folder) {
    // The animation follows the number of folders, not the clock: 6 folders give step 2, the
    // backslash and "Collecting Data . .".
    const int step = folders % 4;
    m_spinner->setTitle(QLatin1String(kSpinner[step]));
    m_overlayCaption->setText(QLatin1String(kCollecting[step]));
    if (!folder.isEmpty()) {
        // Kept so that a cancelled search can name the last folder in its status line. An empty
        // folder moves the animation but leaves the last name standing.
        m_lastStatus = folder;
        emit statusText(folder);
    }
}

// Runs when collecting ends, whether it finished or was aborted. An abort only adds the status
// line with the last folder; the gauge and the "Please Wait" labels appear in both cases.
void TFindDuplicatesPage::OnComparingStarted(bool aborted) {
    if (aborted) emit statusText(QStringLiteral("Search cancelled - ") + m_lastStatus);
    m_gauge->setValue(0);
    m_gaugeGroup->show();
    m_cancelLink->show();
    m_panels->ShowPleaseWait(true);
}

void TFindDuplicatesPage::OnComparing(int gauge, const QString& caption, const QStringList& paths) {
    m_gauge->setValue(gauge);
    m_overlayCaption->setText(caption);
    // The memo shows the files being compared and starts afresh past 200 lines: of a batch only the
    // lines that would still stand are written.
    qsizetype keepFrom = 0;
    bool cleared = false;
    // Replays the line count to find where the last clearing falls. With 198 lines shown and 5
    // paths, the first two bring the count to 200, the third resets it, keepFrom becomes 2 and the
    // count ends at 3. A batch of 450 on an empty memo resets at 200 and 400 and writes only the
    // last 50.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (m_memoLines >= 200) {
            m_memoLines = 0;
            keepFrom = i;
            cleared = true;
        }
        ++m_memoLines;
    }
    // Cleared once per batch however often the count was reset, and before appending, so that the
    // kept paths survive.
    if (cleared) m_memo->clear();
    m_memo->appendPlainText(paths.mid(keepFrom).join(QLatin1Char('\n')));
}

// Undoes what OnSearchBegan, OnComparingStarted and FindClicked changed. The unnamed last argument
// is not used.
void TFindDuplicatesPage::OnSearchFinished(const QString& statusLine, const QString& resultLine, bool) {
    emit statusText(statusLine);
    m_panels->ShowPanel(0);
    // Brings the caption back to "Find", which FindClicked depends on for the next click.
    ReturnToIdle();
    m_resultLine->setText(resultLine);
    m_gaugeGroup->hide();
    emit searchRunning(false);
    // Comes after the return to idle and looks at the rows now in the model; with an empty result
    // the save links stay as they are.
    ShowSaveLinksForResult();
    ShowOverlay(false);
    m_gauge->setValue(0);
    m_panels->ShowPleaseWait(false);
    m_previousSearches->setEnabled(true);
    m_panels->SetLocationModesEnabled(true);
}

void TFindDuplicatesPage::ShowOverlay(bool show) {
    m_overlay->setVisible(show);
    // Raised each time, since the list shares the same stack and could otherwise lie on top.
    if (show) m_overlay->raise();
}

void TFindDuplicatesPage::ShowSaveLinksForResult() {
    if (m_model->rowCount() == 0) return;
    m_panels->SetSaveLinksVisible(true);
    // Only the first row is examined, so the button is offered when a file of zero bytes stands at
    // the top of the list. The cell is compared as text and has to be exactly "0". If zero-size
    // files were hidden from the start, there is nothing to offer.
    if (!m_hideZeroSize && m_model->Row(0).Cells.value(kDupBytes) == QLatin1String("0"))
        m_removeZeroSize->show();
}

void TFindDuplicatesPage::RebuildShades() {
    // Computed over the complete list, so call this after the rows have changed, not before.
    m_model->SetShades(GroupShades(m_model->Rows()));
    m_model->RefreshMissingMarks();
}

void TFindDuplicatesPage::RemoveZeroSizeFiles() {
    // An empty list returns early and keeps its present result line.
    if (m_model->rowCount() == 0) return;
    m_model->RemoveRowsIf(
        [this](int row) { return m_model->Row(row).Cells.value(kDupBytes) == QLatin1String("0"); });
    RebuildShades();
    // The count is taken after the removal: 12 rows of which 4 have zero bytes give "8 Identical
    // Files Left After Removing Zero Size Files".
    m_resultLine->setText(QString::number(m_model->rowCount()) + QStringLiteral(" Identical Files") +
                          QStringLiteral(" Left After Removing Zero Size Files"));
    m_removeZeroSize->hide();
}

void TFindDuplicatesPage::HideZeroSizeClicked() {
    // Acts only on a list opened from a saved file. For a search result the setting is applied
    // when the next run starts.
    if (m_reopenedList) RemoveZeroSizeFiles();
}

void TFindDuplicatesPage::ShowFileActionsMenu() {
    const std::vector<int> rows = SelectedRows(m_list);
    // PrepareMenu can refuse the selection, and this has to be known before the paths are
    // gathered.
    if (!m_actions->PrepareMenu(rows)) return;
    const QStringList paths = m_actions->MenuPaths(rows);
    if (paths.isEmpty()) return;
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("Open"));
    QAction* cut = menu.addAction(QStringLiteral("Cut"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* rename = menu.addAction(QStringLiteral("Rename"));
    // The inline editor handles one name, so several paths disable the entry.
    rename->setEnabled(paths.size() == 1);
    menu.addSeparator();
    QAction* del = menu.addAction(QStringLiteral("Move to Trash"));
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen) return;
    if (chosen == open) {
        for (const QString& p : paths) m_files.Open(p);
    } else if (chosen == rename) {
        // Set before the editor opens; the new name arrives later through nameEdited, after this
        // method has returned.
        m_actions->RenameFromMenu = true;
        m_list->edit(m_model->index(m_list->currentIndex().row(), 0));
    } else {
        const QString verb = chosen == cut    ? QStringLiteral("cut")
                             : chosen == copy ? QStringLiteral("copy")
                             : chosen == del  ? QStringLiteral("delete")
                                              : QString();
        if (m_actions->ApplyVerb(verb, rows)) m_cutWatch->start();
        // A deletion can shrink a group, so the shades are redone. With KeepMissingRows set, the
        // shading is left alone.
        if (verb == QLatin1String("delete") && !m_actions->KeepMissingRows) RebuildShades();
        m_exportMissing->setVisible(m_model->HasMarkedMissing());
    }
}

void TFindDuplicatesPage::SaveSearch() {
    TFileDialogRequest request;
    request.Caption = QStringLiteral("Save Result");
    request.Filter = QStringLiteral("Save Result (*.cvqq)");
    // Matches the extension in the filter here and in PreviousSearches, so that a name typed
    // without one can be found again.
    request.DefaultSuffix = QStringLiteral("cvqq");
    const QString path = m_dialogs.SaveFileName(request);
    if (!path.isEmpty()) ReportSaveResult(SaveResultList(m_model->Rows(), path), m_dialogs);
}

bool TFindDuplicatesPage::OpenSavedList(const QString& path, bool reopened) {
    // The list is replaced only when the whole file was read.
    TResultRows rows;
    // Returning here leaves the shown list, its flags and its result line untouched.
    if (!ReportLoadError(LoadResultList(rows, path), m_dialogs)) return false;
    m_actions->KeepMissingRows = true;
    m_reopenedList = reopened;
    // Done on the local rows, before they are moved into the model; rows must not be used after
    // that move.
    MarkMissingRows(rows);
    m_model->SetRows(std::move(rows));
    // The shades and the result line both read the model, so they follow SetRows.
    RebuildShades();
    m_model->SetMissingMarksOn(true);
    m_exportMissing->setVisible(false);
    m_resultLine->setText(DupResultLine(static_cast<std::size_t>(m_model->rowCount()), false));
    // With reopened false the button appears for any list that has rows, without checking their
    // sizes. For a reopened list HideZeroSizeClicked does the same removal.
    if (!reopened && m_model->rowCount() > 0) m_removeZeroSize->show();
    return true;
}

void TFindDuplicatesPage::PreviousSearches() {
    m_actions->KeepMissingRows = true;
    m_reopenedList = true;
    // The list is emptied before the dialog opens. Cancelling therefore leaves it empty, with both
    // flags already set as for a reopened list.
    m_model->Clear();
    m_exportMissing->setVisible(false);
    TFileDialogRequest request;
    request.Caption = QStringLiteral("Previous Searches");
    request.Filter = QStringLiteral("Saved Duplicate Search Results (*.cvqq)");
    const QString path = m_dialogs.OpenFileName(request);
    if (path.isEmpty()) return;
    OpenSavedList(path, true);
}

}  // namespace corvid

/*
 * Searches for files by the criteria set in the request panels and shows the matches in a sortable
 * list. A search takes one of two routes: the instant switch answers it, or TFindRun's engine is
 * filled and started. Both routes begin in OnSearchBegan and end in OnSearchFinished, so the
 * controls are locked and released the same way. The finished status line and its row count are
 * kept as a pair, because removing rows later rewrites the count inside that line. Opening a saved
 * list replaces the rows without a search and drops the kept line.
 */
#include "ui/file_pages/find_files_page.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "findpage/find_request.h"
#include "findpage/find_run.h"
#include "platform/desktop/program_settings.h"
#include "results/result_actions.h"
#include "results/result_list_model.h"
#include "results/row_texts.h"
#include "results/saved_list.h"
#include "ui/common/file_icons_provider.h"
#include "ui/common/location_picker.h"
#include "ui/common/object_names.h"
#include "ui/common/result_columns.h"
#include "ui/file_pages/instant_switch.h"
#include "ui/file_pages/request_panels.h"

namespace corvid {
namespace {

const TFileSearchPageSetup kSetup{
    .Names = names::kFindFiles,
    .FixedAttributes = {},
    .Columns = {},
    .SaveRequest = {.Caption = QStringLiteral("Save Search"),
                    .Filter = QStringLiteral("Save Search (*.cvq)"),
                    .DefaultSuffix = QStringLiteral("cvq")},
    .OpenRequest = {.Caption = QStringLiteral("Previous Searches"),
                    .Filter = QStringLiteral("Saved Search Results (*.cvq)")},
};

}  // namespace

TFindFilesPage::TFindFilesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history,
                               TLiveIndex* index, QWidget* parent)
    : TFileSearchPage(kSetup, dialogs, files, history, parent) {
    m_run = std::make_unique<TFindRun>(*m_model);
    m_model->SetIconProvider(FileIconProvider());
    // BuildResults runs first, as the argument, and creates m_instant. The heading below takes
    // that widget, so it can only be laid out after this line.
    Assemble(BuildResults(index));

    connect(m_run.get(), &TFindRun::searchBegan, this, &TFindFilesPage::OnSearchBegan);
    connect(m_run.get(), &TFindRun::folderShown, this, &TFindFilesPage::statusText);
    connect(m_run.get(), &TFindRun::searchFinished, this, &TFindFilesPage::OnSearchFinished);
    QCheckBox* noIcons = MakeHeadingBox(QStringLiteral("Don't draw icons"), names::kNoIconsBox);
    connect(noIcons, &QCheckBox::toggled, this, [this](bool on) { SetDrawIcons(!on); });
    m_heading = new QWidget(this);
    auto* heading = new QHBoxLayout(m_heading);
    heading->setContentsMargins(0, 0, 0, 0);
    heading->addWidget(m_instant);
    heading->addWidget(noIcons);
    noIcons->show();
    m_heading->hide();  // the window shows it with the page
    ResetToStartup();
}

QWidget* TFindFilesPage::HeadingOptions() const {
    return m_heading;
}

// Defaulted here, where find_run.h has made TFindRun a complete type that m_run can destroy.
TFindFilesPage::~TFindFilesPage() = default;

QWidget* TFindFilesPage::BuildResults(TLiveIndex* index) {
    auto* right = new QWidget;
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    QTreeView* list = BuildResultList();
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
    // Type names run long ("OpenDocument Spreadsheet Template"): a sixth of the list at most.
    new TResultColumns(
        list, QLatin1String(names::kFindFiles.List),
        {{.Column = TResultListModel::ColSize,
          .Samples = {FileSizeText(1023), FileSizeText(std::int64_t{1023} << 30), QStringLiteral("Deleted")}},
         {.Column = TResultListModel::ColModified, .Samples = {WidestModifiedText()}, .ToTheMinute = true},
         {.Column = TResultListModel::ColType, .Samples = {QStringLiteral("Directory")}, .MaxShare = 0.16}},
        TResultListModel::ColName, TResultListModel::ColLocation);
    connect(list->header(), &QHeaderView::sectionClicked, this, &TFindFilesPage::SortByColumn);
    AddVerbShortcuts();
    v->addWidget(list, 1);
    // The busy indicator: a search may run for minutes with nothing new to show.
    m_busy = new QProgressBar;
    m_busy->setObjectName(QLatin1String(names::kSearchAnimation));
    // A range of 0 to 0 makes Qt draw a moving bar with no percentage, as the length of a search
    // is not known.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(12);
    m_busy->hide();
    v->addWidget(m_busy);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_panels->CategoryBoxes());
    // The switch gets a callback, not a value, so it sees whether m_run is busy at the moment it
    // asks.
    m_instant = new TInstantSwitch(index, *m_panels, *m_model, list, [this] { return m_run->Busy(); });
    connect(m_instant, &TInstantSwitch::statusText, this, &TFindFilesPage::statusText);
    connect(m_instant, &TInstantSwitch::findAnswered, this, [this](const QString& statusLine) {
        // An answer that arrives when the page is no longer searching is dropped, so it can't
        // overwrite the status line.
        if (State() == TPageState::Searching) OnSearchFinished(statusLine);
    });
    bottom->addStretch();
    bottom->addWidget(PreviousSearchesLink());
    v->addLayout(bottom);
    return right;
}

QStringList TFindFilesPage::SelectedLocations() const {
    return m_panels->Locations().SelectedLocations();
}

void TFindFilesPage::SetDrawIcons(bool draw) {
    m_drawIcons = draw;
    // With icons off the model gets an empty std::function as its provider.
    m_model->SetIconProvider(draw ? FileIconProvider() : std::function<QIcon(const TResultRow&)>());
}

void TFindFilesPage::StartRun(const TFindRequest& request) {
    // When the switch takes the search, m_run is not started and sends no searchBegan, so
    // OnSearchBegan is called by hand. The end then comes through findAnswered.
    if (m_instant->AnswerFind()) {
        OnSearchBegan();
        return;
    }
    FillCriteria(request, CategoryMasks(request), m_run->Engine().Criteria());
    // Files read at once for "Containing Text" (0: one per core); out of range means the default.
    const int readers = ProgramSettings().value(QStringLiteral("search/readerThreads"), 0).toInt();
    // 8 gives 8 readers; -3, 257 or text that is not a number gives 0, the default.
    m_run->Engine().ReaderThreads = readers > 0 && readers <= 256 ? static_cast<unsigned>(readers) : 0;
    m_run->Start(m_panels->IgnoreJunctions(), m_drawIcons);
}

// Either route may be serving the search, so both are stopped.
void TFindFilesPage::StopRun() {
    m_run->Stop();
    m_instant->Stop();
}
bool TFindFilesPage::RunBusy() const {
    return m_run->Busy() || m_instant->Busy();
}

void TFindFilesPage::OnSearchBegan() {
    m_panels->SetSaveLinksVisible(false);
    m_panels->Locations().SetModesEnabled(false);
    PreviousSearchesLink()->setEnabled(false);
    SetExportMissingVisible(false);
    // No column has the number -1, so the first header click after a search starts always sorts
    // ascending.
    m_actions->SortColumn = -1;
    ResultList()->header()->setSortIndicatorShown(false);
    m_busy->show();
}

void TFindFilesPage::OnSearchFinished(const QString& statusLine) {
    m_busy->hide();
    // The line is kept without the hidden-filter text, which is added afresh at each emit and so
    // can't pile up.
    m_finishedLine = statusLine;
    m_finishedRows = m_model->rowCount();
    emit statusText(WithHiddenFilters(statusLine));
    ReturnToIdle();
    emit searchRunning(false);
    PreviousSearchesLink()->setEnabled(true);
    m_panels->Locations().SetModesEnabled(true);
    if (m_model->rowCount() > 0) m_panels->SetSaveLinksVisible(true);
}

void TFindFilesPage::AfterFileAction(const QString&) {
    AfterCutRowsDropped();
}

// Corrects the count in the kept line after rows have gone: with 12 rows found and 3 removed, "
// and 12 file(s) found" becomes " and 9 file(s) found". The old count is part of the text searched
// for, so m_finishedRows must always match the number in the line. An empty line, as after opening
// a saved list, means there is nothing to correct.
void TFindFilesPage::AfterCutRowsDropped() {
    const int rows = m_model->rowCount();
    if (m_finishedLine.isEmpty() || rows == m_finishedRows) return;
    const QString found = QStringLiteral(" and %1 file(s) found");
    m_finishedLine.replace(found.arg(m_finishedRows), found.arg(rows));
    m_finishedRows = rows;
    emit statusText(WithHiddenFilters(m_finishedLine));
}

void TFindFilesPage::SortByColumn(int column) {
    if (m_run->Busy()) {
        m_dialogs.Inform(QStringLiteral("Can not sort the files while a search is in progress."));
        return;
    }
    // A second click on the same column reverses the order; another column starts ascending.
    if (column == m_actions->SortColumn) {
        m_actions->SortDescending = !m_actions->SortDescending;
    } else {
        m_actions->SortColumn = column;
        m_actions->SortDescending = false;
    }
    m_model->Sort(column, m_actions->SortDescending);
    QHeaderView* header = ResultList()->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, m_actions->SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool TFindFilesPage::OpenSavedList(const QString& path, bool) {
    // The list is replaced only when the whole file was read.
    TResultRows rows;
    if (!ReportLoadError(LoadResultList(rows, path), m_dialogs)) return false;
    m_actions->KeepMissingRows = true;
    SetExportMissingVisible(false);
    MarkMissingRows(rows);
    // The rows are marked while still local, then moved into the model; the marks are refreshed
    // only once the model holds them.
    m_model->SetRows(std::move(rows));
    m_model->RefreshMissingMarks();
    m_model->SetMissingMarksOn(true);
    // Also keeps AfterCutRowsDropped from bringing the old search's line back when rows of this
    // list are removed.
    m_finishedLine.clear();
    emit statusText(QString());  // the last search's line does not describe this list
    return true;
}

}  // namespace corvid

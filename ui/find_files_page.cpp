/*
 * Runs a file search and shows the result in the right-hand list. StartRun copies the request into
 * the engine's criteria and starts the run, which answers through signals: the controls are locked
 * when it begins, folder names go to the status line, and the controls are released when it ends.
 * The run, the list and a loaded saved list share one model, so sorting is refused while the run
 * is busy.
 */
#include "ui/find_files_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

#include "findpage/find_request.h"
#include "findpage/find_run.h"
#include "results/result_actions.h"
#include "results/result_list_model.h"
#include "results/saved_list.h"
#include "ui/file_icons_provider.h"
#include "ui/request_panels.h"

namespace corvid {
namespace {

const TFileSearchPageSetup kSetup{
    .Names = kFindFilesNames,
    .Columns = {},
    .ListName = "FoundFiles",
    .PreviousSearchesName = "Label27",
    .OpenLocationCaption = QStringLiteral("Open Location"),
    .OpenLocationIsDefault = false,
    .SaveRequest = {.Caption = QStringLiteral("Save Search"),
                    .Filter = QStringLiteral("Save Search (*.cvq)"),
                    .DefaultSuffix = QStringLiteral("cvq")},
    .OpenRequest = {.Caption = QStringLiteral("Previous Searches"),
                    .Filter = QStringLiteral("Saved Search Results (*.cvq)")},
};

}  // namespace

// The base class must have made m_model and m_panels by now: the run is built over the model, and
// BuildResults, evaluated before Assemble is entered, uses the panels.
TFindFilesPage::TFindFilesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history,
                               TOwnerQueue& queue, QWidget* parent)
    : TFileSearchPage(kSetup, dialogs, files, history, parent) {
    setObjectName(QStringLiteral("FindFilesPage"));
    m_run = std::make_unique<TFindRun>(*m_model, queue);
    m_model->SetIconProvider(FileIconProvider());
    Assemble(BuildResults());

    connect(m_run.get(), &TFindRun::searchBegan, this, &TFindFilesPage::OnSearchBegan);
    connect(m_run.get(), &TFindRun::folderShown, this, &TFindFilesPage::statusText);
    connect(m_run.get(), &TFindRun::searchFinished, this, &TFindFilesPage::OnSearchFinished);
    ResetToStartup();
}

// Defined here because the header only forward-declares TFindRun, and unique_ptr needs the full
// type to delete it.
TFindFilesPage::~TFindFilesPage() = default;

QWidget* TFindFilesPage::BuildResults() {
    auto* right = new QWidget;
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    QTreeView* list = BuildResultList();
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(false);
    const int widths[] = {101, 470, 70, 120, 100};
    for (int i = 0; i < 5; ++i) list->setColumnWidth(i, widths[i]);
    connect(list->header(), &QHeaderView::sectionClicked, this, &TFindFilesPage::SortByColumn);
    AddVerbShortcuts();
    v->addWidget(list, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_panels->CategoryBoxes());
    bottom->addStretch();
    bottom->addWidget(PreviousSearchesLink());
    v->addLayout(bottom);
    return right;
}

QStringList TFindFilesPage::SelectedLocations() const {
    return m_panels->Locations().SelectedLocations();
}

// Changes the list at once and is also kept for the next StartRun, which passes it to the run.
void TFindFilesPage::SetDrawIcons(bool draw) {
    m_drawIcons = draw;
    m_model->SetIconProvider(draw ? FileIconProvider() : std::function<QIcon(const TResultRow&)>());
}

void TFindFilesPage::StartRun(const TFindRequest& request) {
    // The criteria are written straight into the engine, so they must be complete before Start.
    FillCriteria(request, CategoryMasks(request), m_run->Engine().Criteria());
    m_run->Start(m_panels->IgnoreJunctions(), m_drawIcons);
}

void TFindFilesPage::StopRun() {
    m_run->Stop();
}
bool TFindFilesPage::RunBusy() const {
    return m_run->Busy();
}

// Switching the location mode clears the picker's selection, so both mode buttons are locked
// during the run. Column -1 matches no header, so the first click after a search sorts ascending,
// whichever column was sorted before.
void TFindFilesPage::OnSearchBegan() {
    m_panels->SetSaveLinksVisible(false);
    m_panels->Locations().SetModesEnabled(false);
    PreviousSearchesLink()->setEnabled(false);
    SetExportMissingVisible(false);
    m_actions->SortColumn = -1;
    ResultList()->header()->setSortIndicatorShown(false);
}

void TFindFilesPage::OnSearchFinished(const QString& statusLine) {
    emit statusText(statusLine);
    ReturnToIdle();
    emit searchRunning(false);
    PreviousSearchesLink()->setEnabled(true);
    m_panels->Locations().SetModesEnabled(true);
    // A search that found nothing leaves the save links hidden, as OnSearchBegan set them.
    if (m_model->rowCount() > 0) m_panels->SetSaveLinksVisible(true);
}

// A new column starts ascending and another click on it reverses the order: clicks on 2, 2, 0 give
// 2 ascending, 2 descending, 0 ascending.
void TFindFilesPage::SortByColumn(int column) {
    if (m_run->Busy()) {
        m_dialogs.Inform(QStringLiteral("Can not sort the files while a search is in progress."));
        return;
    }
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
    // The rows are marked while they are still local; after the move below they must not be read
    // again.
    MarkMissingRows(rows);
    m_model->SetRows(std::move(rows));
    m_model->RefreshMissingMarks();
    m_model->SetMissingMarksOn(true);
    return true;
}

}  // namespace corvid

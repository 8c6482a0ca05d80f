/*
 * Connects the search controls, the result model and the result list of a file search page.
 * FindClicked starts a run through PrepareSearch and StartRun, and m_state decides whether the
 * next click starts or stops. The list, the file actions and the saved lists work on the one
 * m_model. Verbs from the menu and from the keys both end in ApplyVerbToSelection, which may start
 * the timer that watches cut rows. BuildResultList has to run before the methods that use m_list,
 * m_listMenu or m_exportMissing, since the constructor does not create these.
 */
#include "ui/file_search_page.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>

#include "findpage/find_request.h"
#include "results/file_operations.h"
#include "results/result_actions.h"
#include "results/result_list_model.h"
#include "results/saved_list.h"
#include "shell/search_history.h"
#include "ui/list_selection.h"
#include "ui/request_panels.h"

namespace corvid {

TFileSearchPage::TFileSearchPage(const TFileSearchPageSetup& setup, Dialogs& dialogs, TFileOperations& files,
                                 TSearchHistory& history, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_files(files), m_history(history), m_setup(setup) {
    m_model = std::make_unique<TResultListModel>(nullptr, setup.Columns);
    // The model has to exist by now, as it is dereferenced here.
    m_actions = std::make_unique<TResultActions>(*m_model, m_dialogs, m_files);

    m_panels = new TRequestPanels(setup.Names, m_dialogs);
    connect(m_panels, &TRequestPanels::findClicked, this, &TFileSearchPage::FindClicked);
    connect(m_panels, &TRequestPanels::saveClicked, this, &TFileSearchPage::SaveSearch);
    connect(m_panels, &TRequestPanels::resultsCleared, this, [this] { m_model->Clear(); });

    m_previousSearches = MakeLink(QStringLiteral("Previous Searches:"), setup.PreviousSearchesName);
    connect(m_previousSearches, &QLabel::linkActivated, this, [this] { PreviousSearches(); });

    // Watches the rows cut to the clipboard: once their files have been pasted elsewhere they go.
    m_cutWatch = new QTimer(this);
    m_cutWatch->setInterval(500);
    connect(m_cutWatch, &QTimer::timeout, this, [this] {
        // The page is told only when rows really went. The timer itself keeps ticking; the file
        // menu and the verb shortcuts stop it.
        if (m_actions->DropVanishedCutRows() > 0) AfterCutRowsDropped();
    });
    connect(m_model.get(), &TResultListModel::nameEdited, this,
            [this](int row, const QString& name) { m_actions->ApplyRename(row, name); });
}

// Defined here because destroying the unique_ptr members needs their complete types, which the
// includes above supply.
TFileSearchPage::~TFileSearchPage() = default;

// Call it once, after the result side is built: a widget holds a single layout. The stretch of 1
// gives the results the width the panels leave.
void TFileSearchPage::Assemble(QWidget* results) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_panels);
    layout->addWidget(results, 1);
}

// The list is created without a parent, so the caller has to put it in a layout, which then gives
// it one.
QTreeView* TFileSearchPage::BuildResultList() {
    m_list = new QTreeView;
    m_list->setObjectName(QLatin1String(m_setup.ListName));
    m_list->setModel(m_model.get());
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);  // a million rows scroll without measuring each
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the edit key starts a rename by hand, which leaves the double click free to open the
    // file.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) m_actions->OpenRow(index.row());
    });
    connect(m_list, &QTreeView::customContextMenuRequested, this, &TFileSearchPage::ShowListMenu);
    BuildListMenu();
    return m_list;
}

void TFileSearchPage::BuildListMenu() {
    m_listMenu = new QMenu(this);
    QAction* showMenu = m_listMenu->addAction(QStringLiteral("Show Context Menu"));
    connect(showMenu, &QAction::triggered, this, &TFileSearchPage::ShowFileActionsMenu);
    QAction* openLocation = m_listMenu->addAction(m_setup.OpenLocationCaption);
    connect(openLocation, &QAction::triggered, this, [this] {
        if (m_list->currentIndex().isValid()) m_actions->OpenLocation(m_list->currentIndex().row());
    });
    // The default entry differs by page, so the bold font and setDefaultAction both go to
    // whichever action the setup names.
    QAction* primary = m_setup.OpenLocationIsDefault ? openLocation : showMenu;
    QFont bold = primary->font();
    bold.setBold(true);
    primary->setFont(bold);
    m_listMenu->setDefaultAction(primary);
    m_exportMissing = m_listMenu->addAction(QStringLiteral("Export List of Missing Files"));
    m_exportMissing->setVisible(false);
    connect(m_exportMissing, &QAction::triggered, this, [this] { m_actions->ExportMissingList(); });
}

void TFileSearchPage::ShowListMenu(const QPoint& pos) {
    if (SelectedRows(m_list).empty()) return;
    // Decided anew each time the menu opens, as rows may have been marked missing since. The
    // position arrives in viewport coordinates and is mapped from there.
    m_exportMissing->setVisible(m_model->HasMarkedMissing());
    m_listMenu->popup(m_list->viewport()->mapToGlobal(pos));
}

void TFileSearchPage::SetExportMissingVisible(bool visible) {
    m_exportMissing->setVisible(visible);
}

void TFileSearchPage::AddVerbShortcuts() {
    const std::pair<QKeySequence, QString> keys[] = {{QKeySequence::Delete, QStringLiteral("delete")},
                                                     {QKeySequence::Cut, QStringLiteral("cut")},
                                                     {QKeySequence::Copy, QStringLiteral("copy")}};
    for (const auto& [sequence, verb] : keys) {
        // WidgetShortcut limits the keys to the moments when the list itself has the focus, so
        // Delete or Copy typed in the name editor or another field stays with that field.
        auto* shortcut = new QShortcut(sequence, m_list, nullptr, nullptr, Qt::WidgetShortcut);
        // The verb is copied into the lambda because the array it comes from is gone once this
        // method returns.
        connect(shortcut, &QShortcut::activated, this, [this, verb = verb] {
            m_cutWatch->stop();
            const std::vector<int> rows = SelectedRows(m_list);
            if (rows.empty() || !m_actions->PrepareMenu(rows)) return;
            ApplyVerbToSelection(verb);
        });
    }
}

void TFileSearchPage::ShowFileActionsMenu() {
    // menu.exec below runs the event loop, so a ticking watch could drop rows under the open menu,
    // after the paths were gathered.
    m_cutWatch->stop();
    const std::vector<int> rows = SelectedRows(m_list);
    if (!m_actions->PrepareMenu(rows)) return;
    const QStringList paths = m_actions->MenuPaths(rows);
    if (paths.isEmpty()) return;
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("Open"));
    // Stays null when the entry is not offered. The return on a null choice further down keeps a
    // dismissed menu from matching it.
    QAction* show = nullptr;
    if (OffersContainingFolder()) {
        show = menu.addAction(QStringLiteral("Open Containing Folder"));
        menu.addSeparator();
    }
    QAction* cut = menu.addAction(QStringLiteral("Cut"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* rename = menu.addAction(QStringLiteral("Rename"));
    rename->setEnabled(paths.size() == 1);
    menu.addSeparator();
    QAction* trash = menu.addAction(QStringLiteral("Move to Trash"));
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen) return;
    if (chosen == open) {
        for (const QString& p : paths) m_files.Open(p);
    } else if (chosen == show) {
        m_files.ShowInFolder(paths.first());
    } else if (chosen == rename) {
        // The flag is set before the editor opens. The finished edit comes back through the
        // model's nameEdited signal and ends in ApplyRename.
        m_actions->RenameFromMenu = true;
        m_list->edit(m_model->index(m_list->currentIndex().row(), 0));
    } else {
        ApplyVerbToSelection(chosen == cut     ? QStringLiteral("cut")
                             : chosen == copy  ? QStringLiteral("copy")
                             : chosen == trash ? QStringLiteral("delete")
                                               : QString());
    }
}

void TFileSearchPage::ApplyVerbToSelection(const QString& verb) {
    // The selection is read at this point, not passed in, so both callers act on what is selected
    // when the verb runs. The export entry is updated last, from the marks as the verb left them.
    if (m_actions->ApplyVerb(verb, SelectedRows(m_list))) m_cutWatch->start();
    AfterFileAction(verb);
    m_exportMissing->setVisible(m_model->HasMarkedMissing());
}

QPushButton* TFileSearchPage::FindButton() const {
    return m_panels->FindButton(0);
}
void TFileSearchPage::SetLocation(const QString& folder) {
    m_panels->Locations().SetLocation(folder);
}
void TFileSearchPage::FillHistory(const QStringList& entries) {
    m_panels->FillHistory(entries);
}

void TFileSearchPage::ShowFirstSection() {
    m_panels->ShowPanel(0);
    m_panels->FocusFileName();
}

void TFileSearchPage::ResetToStartup() {
    m_panels->Reset();
    m_model->Clear();
}

void TFileSearchPage::ReturnToIdle() {
    m_panels->ReturnToIdle();
    m_state = TPageState::Idle;
}

void TFileSearchPage::FindClicked() {
    // One button serves as Find and Stop: outside Idle a click ends the run and never falls
    // through to a new search.
    if (m_state != TPageState::Idle) {
        StopRun();
        ReturnToIdle();
        return;
    }
    // PreviousSearches sets this flag for a reopened list, so a new search has to clear it.
    m_actions->KeepMissingRows = false;
    TLocationPicker& where = m_panels->Locations();
    const bool one = where.OneLocation();
    // With a single location the chooser's choice is lent to the list of selected locations,
    // because the request is read from there. It has to be set before Request() and is emptied
    // again after StartRun.
    if (one) where.SetSelectedLocations(where.ChooserLocations());
    const TFindRequest request = m_panels->Request();
    // A refusal by the history ends the click before the inputs are locked and before
    // searchRunning is sent.
    if (!m_history.Record(request.FileName, m_dialogs)) return;
    m_panels->LockSearchInputs();
    m_model->SetMissingMarksOn(false);
    PrepareSearch();
    emit searchRunning(true);
    m_panels->SetHeadersEnabled(true);

    StartRun(request);
    if (one) where.SetSelectedLocations({});
    if (!one && request.SelectedLocations.isEmpty()) {
        m_dialogs.Inform(QStringLiteral("Please Add at Least One Directory in Locations to be Searched."));
        m_panels->SetSearching(false);
        m_panels->UnlockSearchInputs();
        return;
    }
    // A run may be over by the time StartRun returns. Switching to Searching regardless would
    // leave a Stop button with nothing to stop.
    if (RunBusy()) {
        m_state = TPageState::Searching;
        m_panels->SetSearching(true);
    }
}

void TFileSearchPage::SaveSearch() {
    const QString path = m_dialogs.SaveFileName(m_setup.SaveRequest);
    // An empty path means the dialog was cancelled, and nothing is written.
    if (!path.isEmpty()) ReportSaveResult(SaveResultList(m_model->Rows(), path), m_dialogs);
}

void TFileSearchPage::PreviousSearches() {
    m_actions->KeepMissingRows = true;
    BeforePreviousSearches();
    // The list is emptied before the dialog opens, so cancelling leaves an empty list and not the
    // former results.
    m_model->Clear();
    m_exportMissing->setVisible(false);
    const QString path = m_dialogs.OpenFileName(m_setup.OpenRequest);
    if (path.isEmpty()) return;
    OpenSavedList(path, true);
}

}  // namespace corvid

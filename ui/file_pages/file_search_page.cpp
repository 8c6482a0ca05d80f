/*
 * Runs the common part of a file search: it checks the locations, locks the inputs, hands the
 * request to the derived page's run, and offers the resulting rows for opening, renaming, cutting,
 * copying and trashing. The state decides what a Find click means: in Idle it starts a search,
 * otherwise it stops one. The derived page's constructor has to build the result list and call
 * Assemble, since the menu and key handlers use the list without checking it. File verbs from the
 * menu and from the keys meet in ApplyVerbToRows, which starts the watch over cut rows.
 */
#include "ui/file_pages/file_search_page.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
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
#include "ui/common/link_label.h"
#include "ui/common/list_selection.h"
#include "ui/common/location_picker.h"
#include "ui/common/result_columns.h"
#include "ui/file_pages/name_location_section.h"
#include "ui/file_pages/request_panels.h"

namespace corvid {

// The page keeps a reference to `setup`, not a copy, so the caller's object must outlive it. The
// actions are built on *m_model, and the header declares the model first, so it is also destroyed
// after them.
TFileSearchPage::TFileSearchPage(const TFileSearchPageSetup& setup, Dialogs& dialogs, TFileOperations& files,
                                 TSearchHistory& history, QWidget* parent)
    : TWindowPage(parent), m_dialogs(dialogs), m_files(files), m_history(history), m_setup(setup) {
    setObjectName(QLatin1String(setup.Names.Page));
    m_model = std::make_unique<TResultListModel>(nullptr, setup.Columns);
    m_actions = std::make_unique<TResultActions>(*m_model, m_dialogs, m_files);

    m_panels = new TRequestPanels(setup.Names, setup.FixedAttributes, m_dialogs);
    connect(m_panels, &TRequestPanels::findClicked, this, &TFileSearchPage::FindClicked);
    connect(m_panels, &TRequestPanels::saveClicked, this, &TFileSearchPage::SaveSearch);
    // An emptied list has nothing to save, and the last search's line no longer describes it.
    connect(m_panels, &TRequestPanels::resultsCleared, this, [this] {
        m_model->Clear();
        m_panels->SetSaveLinksVisible(false);
        emit statusText(QString());
    });

    m_previousSearches = MakeLink(QStringLiteral("Previous Searches:"), setup.Names.PreviousSearches);
    connect(m_previousSearches, &QLabel::linkActivated, this, [this] { PreviousSearches(); });

    // Watches the rows cut to the clipboard: once their files have been pasted elsewhere they go.
    m_cutWatch = new QTimer(this);
    // Runs between a verb for which ApplyVerb returned true and the next cut, copy or trash; the
    // rows are looked at twice a second.
    m_cutWatch->setInterval(500);
    connect(m_cutWatch, &QTimer::timeout, this, [this] {
        if (m_actions->DropVanishedCutRows() > 0) AfterCutRowsDropped();
    });
    connect(m_model.get(), &TResultListModel::nameEdited, this,
            [this](int row, const QString& name) { m_actions->ApplyRename(row, name); });
}

// Defined here, where the model and the actions are complete types: the header just declares them,
// and unique_ptr needs the full type to delete.
TFileSearchPage::~TFileSearchPage() = default;

void TFileSearchPage::Assemble(QWidget* results) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_panels);
    layout->addWidget(results, 1);
}

QTreeView* TFileSearchPage::BuildResultList() {
    m_list = new QTreeView;
    m_list->setObjectName(QLatin1String(m_setup.Names.List));
    m_list->setModel(m_model.get());
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);  // a million rows scroll without measuring each
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double-click is left out because it opens the row.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A page that installs a delegate of its own must connect that one's closeEditor as well, or
    // RenameFromMenu stays set after an edit from the menu.
    m_list->setItemDelegate(
        new TResultItemDelegate(TResultListModel::ColName, TResultListModel::ColLocation, m_list));
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) m_actions->OpenRow(index.row());
    });
    connect(m_list, &QTreeView::customContextMenuRequested, this, &TFileSearchPage::ShowListMenu);
    // The menu's Rename covers one edit, also one the user cancels.
    connect(m_list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { m_actions->RenameFromMenu = false; });
    BuildListMenu();
    return m_list;
}

void TFileSearchPage::BuildListMenu() {
    // One menu for the rows: what can be done with the files, then the page's own items.
    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QLatin1String(m_setup.Names.ListMenu));
    m_open = m_listMenu->addAction(QStringLiteral("Open"));
    m_showContainingFolder = m_listMenu->addAction(QStringLiteral("Open Containing Folder"));
    m_listMenu->addSeparator();
    m_cut = m_listMenu->addAction(QStringLiteral("Cut"));
    m_copy = m_listMenu->addAction(QStringLiteral("Copy"));
    m_rename = m_listMenu->addAction(QStringLiteral("Rename"));
    m_listMenu->addSeparator();
    m_trash = m_listMenu->addAction(QStringLiteral("Move to Trash"));
    for (QAction* action : {m_open, m_showContainingFolder, m_cut, m_copy, m_rename, m_trash})
        connect(action, &QAction::triggered, this, [this, action] { MenuFileAction(action); });
    // The bold entry is what a double-click does.
    QFont bold = m_open->font();
    bold.setBold(true);
    m_open->setFont(bold);
    m_listMenu->setDefaultAction(m_open);

    m_listMenu->addSeparator();
    QAction* openLocation = m_listMenu->addAction(m_setup.OpenLocationCaption);
    connect(openLocation, &QAction::triggered, this, [this] {
        // The current row decides here, not the rows in m_menuRows.
        if (m_list->currentIndex().isValid()) m_actions->OpenLocation(m_list->currentIndex().row());
    });
    m_exportMissing = m_listMenu->addAction(QStringLiteral("Export List of Missing Files"));
    m_exportMissing->setVisible(false);
    connect(m_exportMissing, &QAction::triggered, this, [this] { m_actions->ExportMissingList(); });
}

void TFileSearchPage::ShowListMenu(const QPoint& pos) {
    // The rows are kept because popup returns at once and the chosen item arrives later in
    // MenuFileAction.
    m_menuRows = SelectedRows(m_list);
    if (m_menuRows.empty()) return;
    // The file actions need a file that is there; Rename needs exactly one.
    const QStringList paths = m_actions->MenuPaths(m_menuRows);
    for (QAction* action : {m_open, m_showContainingFolder, m_cut, m_copy, m_trash})
        action->setEnabled(!paths.isEmpty());
    // One selected row whose path MenuPaths leaves out gives counts of 1 and 0, so Rename is
    // greyed.
    m_rename->setEnabled(m_menuRows.size() == 1 && paths.size() == 1);
    m_exportMissing->setVisible(m_model->HasMarkedMissing());
    m_listMenu->popup(m_list->viewport()->mapToGlobal(pos));
}

QCheckBox* TFileSearchPage::MakeHeadingBox(const QString& caption, const char* name) {
    m_headingBox = new QCheckBox(caption, this);
    m_headingBox->setObjectName(QLatin1String(name));
    m_headingBox->hide();
    return m_headingBox;
}

QWidget* TFileSearchPage::HeadingOptions() const {
    // Null for a page that has not called MakeHeadingBox.
    return m_headingBox;
}

void TFileSearchPage::SetExportMissingVisible(bool visible) {
    m_exportMissing->setVisible(visible);
}

void TFileSearchPage::AddVerbShortcuts() {
    const std::pair<QKeySequence, QString> keys[] = {{QKeySequence::Delete, QStringLiteral("delete")},
                                                     {QKeySequence::Cut, QStringLiteral("cut")},
                                                     {QKeySequence::Copy, QStringLiteral("copy")}};
    for (const auto& [sequence, verb] : keys) {
        // WidgetShortcut answers while the list itself has the focus, so in an open name editor
        // Delete and Ctrl+C still work on the text.
        auto* shortcut = new QShortcut(sequence, m_list, nullptr, nullptr, Qt::WidgetShortcut);
        // `verb = verb` copies the string into the slot, which outlives the local array.
        connect(shortcut, &QShortcut::activated, this, [this, verb = verb] {
            m_cutWatch->stop();
            const std::vector<int> rows = SelectedRows(m_list);
            if (rows.empty() || !m_actions->PrepareMenu(rows)) return;
            ApplyVerbToRows(verb, rows);
        });
    }
}

void TFileSearchPage::MenuFileAction(QAction* chosen) {
    const QStringList paths = m_actions->MenuPaths(m_menuRows);
    if (paths.isEmpty()) return;
    if (chosen == m_open) {
        m_actions->OpenPaths(paths);
    } else if (chosen == m_showContainingFolder) {
        m_files.ShowInFolder(paths.first());
    } else if (chosen == m_rename) {
        // Set before the editor opens and reset by closeEditor, so the flag spans this one edit.
        m_actions->RenameFromMenu = true;
        const QModelIndex name = m_model->index(m_menuRows.front(), 0);
        m_list->setCurrentIndex(name);
        m_list->edit(name);
    } else {
        // A new cut, copy or trash ends the watch over an earlier cut.
        m_cutWatch->stop();
        if (!m_actions->PrepareMenu(m_menuRows)) return;
        ApplyVerbToRows(chosen == m_cut    ? QStringLiteral("cut")
                        : chosen == m_copy ? QStringLiteral("copy")
                                           : QStringLiteral("delete"),
                        m_menuRows);
    }
}

// Expects PrepareMenu to have succeeded for the rows and the old watch to be stopped, as both
// callers see to.
void TFileSearchPage::ApplyVerbToRows(const QString& verb, const std::vector<int>& rows) {
    if (m_actions->ApplyVerb(verb, rows)) m_cutWatch->start();
    AfterFileAction(verb);
    // Asked after AfterFileAction, which may have taken rows out of the list.
    m_exportMissing->setVisible(m_model->HasMarkedMissing());
}

void TFileSearchPage::OpenSelectedRows() {
    const std::vector<int> rows = SelectedRows(m_list);
    if (rows.size() == 1)
        m_actions->OpenRow(rows.front());  // tells when the file has gone
    else if (!rows.empty())
        m_actions->OpenPaths(m_actions->MenuPaths(rows));
}

TEnterUse TFileSearchPage::HandleEnter(QWidget* target) {
    // The name editor ends a rename with Enter; the key then travels on to the list, where it must
    // stop: further up the window would start a search.
    if (target == m_list) {
        const QWidget* focus = QApplication::focusWidget();
        // The focus sits on a child of the list while a name is edited; without this check the
        // Enter that ends a rename would also open the file.
        const bool renaming = focus && focus != m_list && m_list->isAncestorOf(focus);
        if (!renaming) OpenSelectedRows();
        return TEnterUse::Done;
    }
    // isAncestorOf is false for the list itself, so this catches its children, such as the name
    // editor, which get the key first.
    if (m_list->isAncestorOf(target)) return TEnterUse::LeftToWidget;
    if (m_panels->Locations().AddTypedLocation(target)) return TEnterUse::Done;
    return TEnterUse::Search;
}

QPushButton* TFileSearchPage::SearchButton() const {
    return m_panels->FindButton(0);
}

void TFileSearchPage::SetSearchEnabled(bool enabled) {
    m_panels->SetFindButtonsEnabled(enabled);
}

void TFileSearchPage::SetLocation(const QString& folder, bool quiet) {
    m_panels->Locations().SetLocation(folder, quiet);
}

void TFileSearchPage::FillHistory(const QStringList& entries) {
    m_panels->NameAndLocation().FillHistory(entries);
}

void TFileSearchPage::PageShown() {
    m_panels->ShowPanel(0);
    m_panels->NameAndLocation().FocusFileName();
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
    if (m_state != TPageState::Idle) {
        StopRun();
        ReturnToIdle();
        return;
    }
    TLocationPicker& where = m_panels->Locations();
    const bool one = where.OneLocation();
    // With a single location the chooser's text is lent to the list of selected locations, so the
    // code below has one source to read.
    if (one) where.SetSelectedLocations(where.ChooserLocations());
    // A location that is not a folder is reported and left out: walked, it would count as searched.
    QStringList unavailable;
    const QStringList usable = UsableLocations(where.SelectedLocations(), unavailable);
    if (!unavailable.isEmpty()) {
        // One bad location of three is reported and the search goes on with the other two; with
        // none left it ends here.
        m_dialogs.Warning(NotAvailableText(unavailable));
        if (usable.isEmpty()) return;
    } else if (one && usable.isEmpty()) {
        // The chooser's text was emptied.
        m_dialogs.Inform(QStringLiteral("Please Add at Least One Directory in Locations to be Searched."));
        return;
    }
    // An opened list may have set this; after a new search the rows of trashed files may leave the
    // list again.
    m_actions->KeepMissingRows = false;
    TFindRequest request = m_panels->Request();
    // Replaces what the panels reported, so the run walks just the folders that passed the check.
    request.SelectedLocations = usable;
    if (!m_history.Record(request.FileName, m_dialogs)) return;
    // From here the inputs are locked; the returns above come earlier and so have nothing to
    // unlock.
    m_panels->SetInputsLocked(true);
    m_model->SetMissingMarksOn(false);
    PrepareSearch();
    emit searchRunning(true);
    m_panels->SetHeadersEnabled(true);

    StartRun(request);
    // Gives the borrowed list back; the request carries its own copy of the locations.
    if (one) where.SetSelectedLocations({});
    if (!one && request.SelectedLocations.isEmpty()) {
        m_dialogs.Inform(QStringLiteral("Please Add at Least One Directory in Locations to be Searched."));
        m_panels->SetSearching(false);
        m_panels->SetInputsLocked(false);
        return;
    }
    // A run may be over by the time StartRun returns. Switching to Searching then would leave the
    // buttons at Stop with nothing to stop.
    if (RunBusy()) {
        m_state = TPageState::Searching;
        m_panels->SetSearching(true);
    }
}

void TFileSearchPage::SaveSearch() {
    const QString path = m_dialogs.SaveFileName(m_setup.SaveRequest);
    if (!path.isEmpty()) ReportSaveResult(SaveResultList(m_model->Rows(), path), m_dialogs);
}

void TFileSearchPage::PreviousSearches() {
    // The list, its status line and its "Save Search" links stay as they are unless a file is read
    // whole: a cancelled dialog or a foreign file must not leave an empty list to be saved over a
    // good one.
    const QString path = m_dialogs.OpenFileName(m_setup.OpenRequest);
    if (!path.isEmpty()) OpenSavedList(path, true);
}

}  // namespace corvid

#include "ui/find_files_page.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/search_criteria.h"
#include "findpage/find_run.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/places.h"
#include "results/file_operations.h"
#include "results/result_actions.h"
#include "results/result_list_model.h"
#include "results/saved_list.h"
#include "shell/search_history.h"
#include "ui/file_icons_provider.h"
#include "ui/list_selection.h"
#include "ui/request_panels.h"

namespace corvid {

TFindFilesPage::TFindFilesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history,
                               TOwnerQueue& queue, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_files(files), m_history(history) {
    setObjectName(QStringLiteral("FindFilesPage"));
    m_model = std::make_unique<TResultListModel>();
    m_run = std::make_unique<TFindRun>(*m_model, queue);
    m_actions = std::make_unique<TResultActions>(*m_model, m_dialogs, m_files);
    m_model->SetIconProvider(FileIconProvider());

    m_panels = new TRequestPanels(kFindFilesNames, m_dialogs);
    connect(m_panels, &TRequestPanels::findClicked, this, &TFindFilesPage::FindClicked);
    connect(m_panels, &TRequestPanels::saveClicked, this, &TFindFilesPage::SaveSearch);
    connect(m_panels, &TRequestPanels::resultsCleared, this, [this] { m_model->Clear(); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_panels);
    layout->addWidget(BuildResults(), 1);

    connect(m_run.get(), &TFindRun::searchBegan, this, &TFindFilesPage::OnSearchBegan);
    connect(m_run.get(), &TFindRun::folderShown, this, &TFindFilesPage::statusText);
    connect(m_run.get(), &TFindRun::searchFinished, this, &TFindFilesPage::OnSearchFinished);
    connect(m_model.get(), &TResultListModel::nameEdited, this, &TFindFilesPage::OnNameEdited);

    m_cutWatch = new QTimer(this);
    m_cutWatch->setInterval(500);
    connect(m_cutWatch, &QTimer::timeout, this, [this] { m_actions->DropVanishedCutRows(); });

    ResetToStartup();
}

TFindFilesPage::~TFindFilesPage() = default;

QWidget* TFindFilesPage::BuildResults() {
    auto* right = new QWidget;
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    m_foundFiles = new QTreeView;
    m_foundFiles->setObjectName(QStringLiteral("FoundFiles"));
    m_foundFiles->setModel(m_model.get());
    m_foundFiles->setRootIsDecorated(false);
    m_foundFiles->setUniformRowHeights(true);  // a million rows scroll without measuring each
    m_foundFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_foundFiles->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_foundFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    m_foundFiles->header()->setSectionsClickable(true);
    m_foundFiles->header()->setSortIndicatorShown(false);
    const int widths[] = {101, 470, 70, 120, 100};
    for (int i = 0; i < 5; ++i) m_foundFiles->setColumnWidth(i, widths[i]);
    connect(m_foundFiles->header(), &QHeaderView::sectionClicked, this, &TFindFilesPage::SortByColumn);
    connect(m_foundFiles, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) m_actions->OpenRow(index.row());
    });
    connect(m_foundFiles, &QTreeView::customContextMenuRequested, this, &TFindFilesPage::ShowListMenu);
    v->addWidget(m_foundFiles, 1);
    // The menu's verbs from the keyboard, on the selected rows.
    const std::pair<QKeySequence, QString> keys[] = {{QKeySequence::Delete, QStringLiteral("delete")},
                                                     {QKeySequence::Cut, QStringLiteral("cut")},
                                                     {QKeySequence::Copy, QStringLiteral("copy")}};
    for (const auto& [sequence, verb] : keys) {
        auto* shortcut = new QShortcut(sequence, m_foundFiles, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, verb = verb] {
            m_cutWatch->stop();
            const std::vector<int> rows = SelectedRows(m_foundFiles);
            if (rows.empty() || !m_actions->PrepareMenu(rows)) return;
            if (m_actions->ApplyVerb(verb, rows)) m_cutWatch->start();
            m_exportMissing->setVisible(m_model->HasMarkedMissing());
        });
    }

    m_listMenu = new QMenu(this);
    QAction* showMenu = m_listMenu->addAction(QStringLiteral("Show Context Menu"));
    QFont bold = showMenu->font();
    bold.setBold(true);
    showMenu->setFont(bold);
    m_listMenu->setDefaultAction(showMenu);
    connect(showMenu, &QAction::triggered, this, &TFindFilesPage::ShowFileActionsMenu);
    QAction* openLocation = m_listMenu->addAction(QStringLiteral("Open Location"));
    connect(openLocation, &QAction::triggered, this, [this] {
        if (m_foundFiles->currentIndex().isValid())
            m_actions->OpenLocation(m_foundFiles->currentIndex().row());
    });
    m_exportMissing = m_listMenu->addAction(QStringLiteral("Export List of Missing Files"));
    m_exportMissing->setVisible(false);
    connect(m_exportMissing, &QAction::triggered, this, [this] { m_actions->ExportMissingList(); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_panels->CategoryBoxes());
    bottom->addStretch();
    m_previousSearches = MakeLink(QStringLiteral("Previous Searches:"), "Label27");
    connect(m_previousSearches, &QLabel::linkActivated, this, [this] { PreviousSearches(); });
    bottom->addWidget(m_previousSearches);
    v->addLayout(bottom);
    return right;
}

TFindRequest TFindFilesPage::Request() const {
    return m_panels->Request();
}

QStringList TFindFilesPage::SelectedLocations() const {
    return m_panels->SelectedLocations();
}
QPushButton* TFindFilesPage::FindButton() const {
    return m_panels->FindButton(0);
}
void TFindFilesPage::ShowPanel(int index) {
    m_panels->ShowPanel(index);
}
void TFindFilesPage::SetLocation(const QString& folder) {
    m_panels->SetLocation(folder);
}
void TFindFilesPage::FillHistory(const QStringList& entries) {
    m_panels->FillHistory(entries);
}

void TFindFilesPage::SetDrawIcons(bool draw) {
    m_drawIcons = draw;
    m_model->SetIconProvider(draw ? FileIconProvider() : std::function<QIcon(const TResultRow&)>());
}

void TFindFilesPage::ResetToStartup() {
    m_panels->Reset();
    m_model->Clear();
}

void TFindFilesPage::ReturnToIdle() {
    m_panels->ReturnToIdle();
}

void TFindFilesPage::FindClicked() {
    if (m_panels->FindButton(0)->text() != QLatin1String("Find")) {
        m_run->Stop();
        ReturnToIdle();
        return;
    }
    m_actions->KeepMissingRows = false;
    const bool single = m_panels->SingleLocation();
    if (single) m_panels->SetSelectedLocations(m_panels->ChooserLocations());
    const TFindRequest request = Request();
    const QString categoryMasks = CategoryMasks(request);
    if (!m_history.Record(request.FileName, m_dialogs)) return;
    m_panels->LockSearchInputs();
    emit searchRunning(true);
    m_model->SetMissingMarksOn(false);
    m_panels->SetHeadersEnabled(true);

    FillCriteria(request, categoryMasks, m_run->Engine().Criteria());
    m_run->Start(m_panels->IgnoreJunctions(), m_drawIcons);
    if (single) m_panels->SetSelectedLocations({});

    if (!single && request.SelectedLocations.isEmpty()) {
        m_dialogs.Inform(QStringLiteral("Please Add at Least One Directory in Locations to be Searched."));
        m_panels->SetButtons(QStringLiteral("Find"));
        m_panels->UnlockSearchInputs();
        return;
    }
    if (m_run->Busy()) m_panels->SetButtons(QStringLiteral("Stop"));
}

void TFindFilesPage::OnSearchBegan() {
    m_cutWatch->stop();
    m_panels->SetSaveLinksVisible(false);
    m_panels->SetLocationModesEnabled(false);
    m_previousSearches->setEnabled(false);
    m_exportMissing->setVisible(false);
    m_actions->SortColumn = -1;
    m_foundFiles->header()->setSortIndicatorShown(false);
}

void TFindFilesPage::OnSearchFinished(const QString& statusLine) {
    emit statusText(statusLine);
    m_panels->ShowPanel(0);
    ReturnToIdle();
    emit searchRunning(false);
    m_previousSearches->setEnabled(true);
    m_panels->SetLocationModesEnabled(true);
    if (m_model->rowCount() > 0) m_panels->SetSaveLinksVisible(true);
}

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
    m_foundFiles->header()->setSortIndicatorShown(true);
    m_foundFiles->header()->setSortIndicator(
        column, m_actions->SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TFindFilesPage::ShowListMenu(const QPoint& pos) {
    if (SelectedRows(m_foundFiles).empty()) return;
    m_exportMissing->setVisible(m_model->HasMarkedMissing());
    m_listMenu->popup(m_foundFiles->viewport()->mapToGlobal(pos));
}

QString TFindFilesPage::ShowShellMenu(const QStringList& paths, const QPoint& at) {
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("Open"));
    QAction* show = menu.addAction(QStringLiteral("Open Containing Folder"));
    menu.addSeparator();
    QAction* cut = menu.addAction(QStringLiteral("Cut"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* rename = menu.addAction(QStringLiteral("Rename"));
    rename->setEnabled(paths.size() == 1);
    menu.addSeparator();
    QAction* del = menu.addAction(QStringLiteral("Move to Trash"));
    QAction* chosen = menu.exec(at);
    if (!chosen) return {};
    if (chosen == open) {
        for (const QString& p : paths) m_files.Open(p);
        return QStringLiteral("open");
    }
    if (chosen == show) {
        if (!paths.isEmpty()) m_files.ShowInFolder(paths.first());
        return QStringLiteral("explore");
    }
    if (chosen == cut) return QStringLiteral("cut");
    if (chosen == copy) return QStringLiteral("copy");
    if (chosen == rename) return QStringLiteral("rename");
    if (chosen == del) return QStringLiteral("delete");
    return {};
}

void TFindFilesPage::ShowFileActionsMenu() {
    m_cutWatch->stop();
    const std::vector<int> rows = SelectedRows(m_foundFiles);
    if (!m_actions->PrepareMenu(rows)) return;
    const QStringList paths = m_actions->MenuPaths(rows);
    if (paths.isEmpty()) return;
    const QString verb = ShowShellMenu(paths, QCursor::pos());
    if (verb == QLatin1String("rename")) {
        m_foundFiles->edit(m_model->index(m_foundFiles->currentIndex().row(), 0));
        return;
    }
    if (m_actions->ApplyVerb(verb, rows)) m_cutWatch->start();
    m_exportMissing->setVisible(m_model->HasMarkedMissing());
}

void TFindFilesPage::OnNameEdited(int row, const QString& newName) {
    m_actions->ApplyRename(row, newName);
}

void TFindFilesPage::SaveSearch() {
    TFileDialogRequest request;
    request.Caption = QStringLiteral("Save Search");
    request.Filter = QStringLiteral("Save Search (*.cvq)");
    request.DefaultSuffix = QStringLiteral("cvq");
    const QString path = m_dialogs.SaveFileName(request);
    if (!path.isEmpty()) ReportSaveResult(SaveResultList(m_model->Rows(), path), m_dialogs);
}

bool TFindFilesPage::OpenSavedList(const QString& path) {
    // The list is replaced only when the whole file was read.
    TResultRows rows;
    if (!ReportLoadError(LoadResultList(rows, path), m_dialogs)) return false;
    m_exportMissing->setVisible(false);
    MarkMissingRows(rows);
    m_model->SetRows(std::move(rows));
    m_model->RefreshMissingMarks();
    m_model->SetMissingMarksOn(true);
    return true;
}

void TFindFilesPage::PreviousSearches() {
    m_actions->KeepMissingRows = true;
    m_model->Clear();
    TFileDialogRequest request;
    request.Caption = QStringLiteral("Previous Searches");
    request.Filter = QStringLiteral("Saved Search Results (*.cvq)");
    const QString path = m_dialogs.OpenFileName(request);
    if (path.isEmpty()) return;
    OpenSavedList(path);
}

}  // namespace corvid

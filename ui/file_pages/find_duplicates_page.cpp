#include "ui/file_pages/find_duplicates_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTreeView>
#include <QVBoxLayout>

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
#include "ui/file_pages/request_panels.h"

namespace corvid {
namespace {

// The "Collecting Data" animation: one step per folder entered.
const char* const kSpinner[] = {" /", " ---", " \\", " l"};
const char* const kCollecting[] = {"Collecting Data", "Collecting Data .", "Collecting Data . .",
                                   "Collecting Data . . ."};

// Never folders: only files can be identical.
constexpr TFixedAttribute kNoFolders[] = {{.Bit = kAttrDirectory, .State = Qt::Unchecked}};

const TFileSearchPageSetup kSetup{
    .Names = names::kFindDuplicates,
    .FixedAttributes = kNoFolders,
    .Columns = {QStringLiteral("Name"), QStringLiteral("Location"), QStringLiteral("Size"),
                QStringLiteral("Modified"), QStringLiteral("Crc"), QStringLiteral("Bytes")},
    .OpenLocationCaption = QStringLiteral("Open File Location"),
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
    connect(hideZeroSize, &QCheckBox::toggled, this, &TFindDuplicatesPage::SetHideZeroSize);
    connect(hideZeroSize, &QCheckBox::clicked, this, &TFindDuplicatesPage::HideZeroSizeClicked);
    ResetToStartup();
}

TFindDuplicatesPage::~TFindDuplicatesPage() = default;

QWidget* TFindDuplicatesPage::BuildResults() {
    auto* right = new QWidget;
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);

    auto* stackHost = new QWidget;
    auto* stack = new QStackedLayout(stackHost);
    stack->setStackingMode(QStackedLayout::StackAll);
    QTreeView* list = BuildResultList();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setSectionsClickable(false);  // the list keeps the group order
    // Six columns share a small window, and the groups arrive all at once: the rows' own texts
    // decide, only the time has a sample.
    new TResultColumns(list, QLatin1String(names::kFindDuplicates.List),
                       {{.Column = 1 + kDupSize},
                        {.Column = 1 + kDupModified, .Samples = {WidestModifiedText()}},
                        {.Column = 1 + kDupCrc},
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
    m_removeZeroSize = new QPushButton(QStringLiteral("Remove Zero Size Files"));
    m_removeZeroSize->setObjectName(QLatin1String(names::kRemoveZeroSize));
    m_removeZeroSize->hide();
    connect(m_removeZeroSize, &QPushButton::clicked, this, &TFindDuplicatesPage::RemoveZeroSizeFiles);
    bottom->addWidget(m_removeZeroSize);
    bottom->addWidget(PreviousSearchesLink());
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
void TFindDuplicatesPage::SetHideZeroSize(bool hide) {
    m_hideZeroSize = hide;
}

void TFindDuplicatesPage::PrepareSearch() {
    m_reopenedList = false;
    m_removeZeroSize->hide();
    m_memo->clear();
    m_memoLines = 0;
}

void TFindDuplicatesPage::StartRun(const TFindRequest& request) {
    FillCriteria(request, CategoryMasks(request), m_run->Engine().Criteria());
    m_run->Start(m_panels->IgnoreJunctions(), m_hideZeroSize);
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
}

void TFindDuplicatesPage::OnCollecting(int folders, const QString& folder) {
    const int step = folders % 4;
    m_spinner->setTitle(QLatin1String(kSpinner[step]));
    m_overlayCaption->setText(QLatin1String(kCollecting[step]));
    if (!folder.isEmpty()) {
        m_lastStatus = folder;
        emit statusText(folder);
    }
}

void TFindDuplicatesPage::OnComparingStarted(bool aborted) {
    if (aborted) emit statusText(QStringLiteral("Search cancelled - ") + m_lastStatus);
    m_gauge->setValue(0);
    m_gaugeGroup->show();
    m_cancelLink->show();
    m_panels->ShowPleaseWait(true);
    SetState(TPageState::Comparing);
}

void TFindDuplicatesPage::OnComparing(int gauge, const QString& caption, const QStringList& paths) {
    m_gauge->setValue(gauge);
    m_overlayCaption->setText(caption);
    // The memo shows the files being compared and starts afresh past 200 lines: of a batch only the
    // lines that would still stand are written.
    qsizetype keepFrom = 0;
    bool cleared = false;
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
    emit statusText(statusLine);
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
}

void TFindDuplicatesPage::ShowOverlay(bool show) {
    m_overlay->setVisible(show);
    if (show) m_overlay->raise();
}

void TFindDuplicatesPage::ShowSaveLinksForResult() {
    if (m_model->rowCount() == 0) return;
    m_panels->SetSaveLinksVisible(true);
    if (!m_hideZeroSize && m_model->Row(0).ZeroSize()) m_removeZeroSize->show();
}

void TFindDuplicatesPage::AfterRowsRemoved() {
    // The model shaded the groups left; the marks follow the rows that are left.
    m_model->RefreshMissingMarks();
}

void TFindDuplicatesPage::RemoveZeroSizeFiles() {
    if (m_model->rowCount() == 0) return;
    m_model->RemoveRowsIf([this](int row) { return m_model->Row(row).ZeroSize(); });
    AfterRowsRemoved();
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
    m_actions->KeepMissingRows = true;
    m_reopenedList = fromPreviousSearches;
    MarkMissingRows(rows);
    std::vector<std::uint32_t> groups = ReopenedListGroups(rows);
    m_model->SetRows(std::move(rows));
    m_model->SetGroups(std::move(groups));
    m_model->RefreshMissingMarks();
    m_model->SetMissingMarksOn(true);
    SetExportMissingVisible(false);
    m_resultLine->setText(DupResultLine(static_cast<std::size_t>(m_model->rowCount()), false));
    if (!fromPreviousSearches && m_model->rowCount() > 0) m_removeZeroSize->show();
    emit statusText(QString());  // the last search's line does not describe this list
    return true;
}

void TFindDuplicatesPage::AfterFileAction(const QString& verb) {
    if (verb == QLatin1String("delete") && !m_actions->KeepMissingRows) AfterRowsRemoved();
}

}  // namespace corvid

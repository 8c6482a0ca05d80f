#include "ui/registry_pages/search_registry_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/desktop/dialogs.h"
#include "platform/registry/registry.h"
#include "registry/registry_editor.h"
#include "registry/results_model.h"
#include "registry/save_file.h"
#include "registry/search_run.h"
#include "registry/wine_prefix.h"
#include "ui/common/link_label.h"
#include "ui/common/object_names.h"
#include "ui/registry_pages/registry_editor_opener.h"

namespace corvid {
namespace {

struct THiveTab {
    const char* Caption;
    const char* SaveCaption;
};
const THiveTab kHiveTabs[] = {
    {"HKEY_CLASSES_ROOT", "Save HKEY_CLASSES_ROOT "},    {"HKEY_CURRENT_USER", "Save HKEY_CURRENT_USER"},
    {"HKEY_LOCAL_MACHINE", "Save HKEY_LOCAL_MACHINE"},   {"HKEY_USERS", "Save HKEY_USERS"},
    {"HKEY_CURRENT_CONFIG", "Save HKEY_CURRENT_CONFIG"},
};

TDateTime DateValue(const QDate& d) {
    return EncodeDate(d.year(), d.month(), d.day());
}
TDateTime TimeValue(const QTime& t) {
    return EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

// The locale's month abbreviations, as the time texts are written and read back.
TMonthNames LocaleMonthNames() {
    TMonthNames names;
    const QLocale locale = QLocale::system();
    for (int m = 1; m <= 12; ++m) {
        const QString name = locale.monthName(m, QLocale::ShortFormat);
        // A name that could not be told from a number or another part of the text keeps English.
        names[static_cast<std::size_t>(m - 1)] =
            name.isEmpty() || name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('@'))
                ? EnglishMonthNames()[static_cast<std::size_t>(m - 1)]
                : name.toStdString();
    }
    return names;
}

}  // namespace

TSearchRegistryPage::TSearchRegistryPage(Dialogs& dialogs, TRegistryEditorOpener& opener, QWidget* parent)
    : TWindowPage(parent), m_dialogs(dialogs), m_opener(opener) {
    setObjectName(QLatin1String(names::kSearchRegistryPage));
    m_run = std::make_unique<TRegSearchRun>();
    const TMonthNames months = LocaleMonthNames();
    for (std::size_t i = 0; i < m_models.size(); ++i) {
        m_models[i] = std::make_unique<TRegResultsModel>();
        m_models[i]->SetMonthNames(months);
        m_models[i]->SetRowIcon(style()->standardIcon(QStyle::SP_DirIcon));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(BuildSearchBox());
    layout->addWidget(BuildResults(months), 1);

    connect(m_run.get(), &TRegSearchRun::hitsArrived, this, &TSearchRegistryPage::OnHits);
    connect(m_run.get(), &TRegSearchRun::visiting, this, &TSearchRegistryPage::statusText);
    connect(m_run.get(), &TRegSearchRun::registryNotes, this,
            [this](const QString& notes) { m_lastNotes = notes; });
    connect(m_run.get(), &TRegSearchRun::finished, this, &TSearchRegistryPage::OnFinished);
    ApplyOptionBoxes();
    SetBusyLook(false, true);
    ShowSaveButtons();
}

TSearchRegistryPage::~TSearchRegistryPage() = default;

QWidget* TSearchRegistryPage::BuildSearchBox() {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);

    m_text = new QLineEdit;
    m_text->setObjectName(QLatin1String(names::kRegistryText));
    m_text->setPlaceholderText(QStringLiteral("Key name, value name or data to look for"));
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_run->Live().SetText(text.toStdString());  // a value-name run reads the box as it goes
    });
    m_search = new QPushButton(QStringLiteral("Search"));
    m_search->setObjectName(QLatin1String(names::kRegistrySearch));
    m_search->setDefault(false);
    connect(m_search, &QPushButton::clicked, this, &TSearchRegistryPage::SearchClicked);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QLatin1String(names::kRegistryCancel));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_run->Cancel(); });
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_text, 1);
    searchRow->addWidget(m_search);
    searchRow->addWidget(m_cancel);
    grid->addLayout(searchRow, 0, 0, 1, 2);

    const char* modeNames[] = {names::kKeyNameMode, names::kValueNameMode, names::kDataMode};
    const QString modeCaptions[] = {QStringLiteral("Find Key or part of Key Name"),
                                    QStringLiteral("Find Value"), QStringLiteral("Find Data")};
    auto* modes = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < m_modes.size(); ++i) {
        m_modes[i] = new QRadioButton(modeCaptions[i]);
        m_modes[i]->setObjectName(QLatin1String(modeNames[i]));
        group->addButton(m_modes[i]);
        connect(m_modes[i], &QRadioButton::clicked, this, &TSearchRegistryPage::ModeClicked);
        modes->addWidget(m_modes[i]);
    }
    modes->addStretch();
    m_modes[0]->setChecked(true);
    grid->addLayout(modes, 1, 0, 1, 2);

    auto* options = new QHBoxLayout;
    m_delimiter = new QCheckBox(QStringLiteral("Use Delimiter (;)"));
    m_delimiter->setObjectName(QLatin1String(names::kDelimiterBox));
    m_wholeString = new QCheckBox(QStringLiteral("Match Whole String"));
    m_wholeString->setObjectName(QLatin1String(names::kWholeStringBox));
    m_caseSensitive = new QCheckBox(QStringLiteral("Case Sensitive"));
    m_caseSensitive->setObjectName(QLatin1String(names::kRegistryCaseBox));
    connect(m_wholeString, &QCheckBox::toggled, this,
            [this](bool on) { m_run->Live().SetMatchWholeString(on); });
    connect(m_caseSensitive, &QCheckBox::toggled, this,
            [this](bool on) { m_run->Live().SetCaseSensitive(on); });
    connect(m_delimiter, &QCheckBox::toggled, this, [this](bool on) { m_boxes.DelimiterChecked = on; });
    for (QCheckBox* b : {m_delimiter, m_wholeString, m_caseSensitive}) options->addWidget(b);
    options->addStretch();
    grid->addLayout(options, 2, 0, 1, 2);

    m_period = new QCheckBox(QStringLiteral("Find the entries for the specified period "));
    m_period->setObjectName(QLatin1String(names::kPeriodBox));
    connect(m_period, &QCheckBox::clicked, this, &TSearchRegistryPage::PeriodBoxClicked);
    grid->addWidget(m_period, 3, 0, 1, 2);
    m_periodGroup = new QGroupBox;
    m_periodGroup->setObjectName(QLatin1String(names::kPeriodGroup));
    auto* period = new QHBoxLayout(m_periodGroup);
    period->setContentsMargins(6, 2, 6, 2);
    auto makeDate = [](const char* name) {
        auto* d = new QDateEdit(QDate::currentDate());
        d->setObjectName(QLatin1String(name));
        d->setDisplayFormat(QStringLiteral("dd MMMyyyy"));
        d->setCalendarPopup(true);
        return d;
    };
    auto makeTime = [](const char* name) {
        auto* t = new QTimeEdit(QTime::currentTime());
        t->setObjectName(QLatin1String(name));
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return t;
    };
    m_fromDate = makeDate(names::kPeriodFromDate);
    m_fromTime = makeTime(names::kPeriodFromTime);
    m_toDate = makeDate(names::kPeriodToDate);
    m_toTime = makeTime(names::kPeriodToTime);
    const std::pair<const char*, QWidget*> pickers[] = {{"From Date:", m_fromDate},
                                                        {"From Time:", m_fromTime},
                                                        {"To Date:", m_toDate},
                                                        {"To Time:", m_toTime}};
    for (const auto& [caption, picker] : pickers) {
        auto* label = new QLabel(QLatin1String(caption));
        label->setBuddy(picker);
        period->addWidget(label);
        period->addWidget(picker);
    }
    period->addStretch();
    grid->addWidget(m_periodGroup, 4, 0, 1, 2);

    auto* prefixRow = new QHBoxLayout;
    prefixRow->addWidget(new QLabel(QStringLiteral("Wine prefix:")));
    m_prefixLabel = new QLabel;
    m_prefixLabel->setObjectName(QLatin1String(names::kWinePrefix));
    m_prefixLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    prefixRow->addWidget(m_prefixLabel, 1);
    auto* choose = new QPushButton(QStringLiteral("Change..."));
    choose->setObjectName(QLatin1String(names::kChooseWinePrefix));
    connect(choose, &QPushButton::clicked, this, &TSearchRegistryPage::ChoosePrefix);
    prefixRow->addWidget(choose);
    grid->addLayout(prefixRow, 5, 0, 1, 2);
    m_prefixLabel->setText(Prefix());
    return box;
}

QWidget* TSearchRegistryPage::BuildResults(const TMonthNames& months) {
    auto* results = new QWidget;
    auto* v = new QVBoxLayout(results);
    v->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QLatin1String(names::kHiveTabs));
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        auto* view = new QTreeView;
        view->setObjectName(QLatin1String(names::kHiveViews[i]));
        view->setModel(m_models[i].get());
        view->setRootIsDecorated(false);
        view->setUniformRowHeights(true);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Time wide enough for its text in the locale's month names, beside the row's icon.
        int widestMonth = 0;
        for (const std::string& month : months)
            widestMonth =
                std::max(widestMonth, view->fontMetrics().horizontalAdvance(QString::fromStdString(month)));
        view->setColumnWidth(TRegResultsModel::ColTime,
                             view->fontMetrics().horizontalAdvance(QStringLiteral("28  2022 23:59:59")) +
                                 widestMonth + view->iconSize().width() + 32);
        // The third column (value name or string data) is for sorting and saving, not for showing.
        view->setColumnHidden(TRegResultsModel::ColExtra, true);
        view->header()->setStretchLastSection(true);
        view->header()->setSectionsClickable(true);
        const int hive = static_cast<int>(i);
        connect(view->header(), &QHeaderView::sectionClicked, this,
                [this, hive](int column) { SortView(hive, column); });
        connect(view, &QTreeView::doubleClicked, this, [this, hive](const QModelIndex& index) {
            if (index.isValid()) m_opener.Open(Model(hive).KeyName(index.row()));
        });
        connect(view, &QTreeView::customContextMenuRequested, this, [this, view](const QPoint&) {
            const QModelIndexList rows = view->selectionModel()->selectedRows();
            if (!rows.isEmpty()) emit bookmarkRequested(m_bookmarkKey);
        });
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, hive](const QModelIndex& current) {
                    if (current.isValid()) m_bookmarkKey = Model(hive).KeyName(current.row());
                });
        m_views[i] = view;
        m_tabs->addTab(view, QLatin1String(kHiveTabs[i].Caption));
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, &TSearchRegistryPage::TabChanged);
    v->addWidget(m_tabs, 1);

    auto* bottom = new QHBoxLayout;
    m_busy = new QProgressBar;
    m_busy->setObjectName(QLatin1String(names::kRegistryBusy));
    m_busy->setRange(0, 0);  // no end known: the bar just moves
    m_busy->setMaximumWidth(160);
    bottom->addWidget(m_busy);
    bottom->addStretch();
    for (std::size_t i = 0; i < m_saveButtons.size(); ++i) {
        m_saveButtons[i] = new QPushButton(QLatin1String(kHiveTabs[i].SaveCaption));
        m_saveButtons[i]->setObjectName(QLatin1String(names::kHiveSaveButtons[i]));
        const int hive = static_cast<int>(i);
        connect(m_saveButtons[i], &QPushButton::clicked, this,
                [this, hive] { SaveLines(Model(hive).SaveLines()); });
        bottom->addWidget(m_saveButtons[i]);
    }
    m_saveAll = MakeLink(QStringLiteral("Save All"), names::kSaveAllHives);
    connect(m_saveAll, &QLabel::linkActivated, this, [this] {
        SaveLines(SaveLinesOfViews(
            {m_models[0].get(), m_models[1].get(), m_models[2].get(), m_models[3].get(), m_models[4].get()}));
    });
    bottom->addWidget(m_saveAll);
    v->addLayout(bottom);
    return results;
}

QString TSearchRegistryPage::Prefix() const {
    return WinePrefix();
}

void TSearchRegistryPage::SetPrefix(const QString& prefix) {
    SetWinePrefix(prefix);
    m_prefixLabel->setText(Prefix());
}

void TSearchRegistryPage::ChoosePrefix() {
    const QString folder = m_dialogs.ExistingFolder(QStringLiteral("Wine prefix to search"), Prefix());
    if (!folder.isEmpty()) SetPrefix(folder);
}

int TSearchRegistryPage::ActiveHive() const {
    return m_tabs->currentIndex();
}

void TSearchRegistryPage::ModeClicked() {
    const TRegSearchMode mode = m_modes[1]->isChecked()   ? TRegSearchMode::ValueName
                                : m_modes[2]->isChecked() ? TRegSearchMode::StringData
                                                          : TRegSearchMode::KeyName;
    m_boxes.DelimiterChecked = m_delimiter->isChecked();
    m_boxes.PeriodChecked = m_period->isChecked();
    m_boxes.ModeChosen(mode);
    ApplyOptionBoxes();
}

void TSearchRegistryPage::PeriodBoxClicked() {
    m_boxes.PeriodChecked = m_period->isChecked();
    m_boxes.PeriodBoxClicked();
    ApplyOptionBoxes();
}

void TSearchRegistryPage::ApplyOptionBoxes() {
    m_delimiter->setEnabled(m_boxes.DelimiterEnabled);
    m_delimiter->setChecked(m_boxes.DelimiterChecked);
    m_period->setEnabled(m_boxes.PeriodEnabled);
    m_period->setChecked(m_boxes.PeriodChecked);
    m_periodGroup->setEnabled(m_boxes.PeriodGroupEnabled);
}

void TSearchRegistryPage::SetSearchEnabled(bool enabled) {
    m_search->setEnabled(enabled);
}

void TSearchRegistryPage::PageShown() {
    m_state.TabShown(ActiveHive());
    ShowSaveButtons();
    m_text->setFocus();
}

void TSearchRegistryPage::TabChanged(int tab) {
    m_state.TabShown(tab);
    ShowSaveButtons();
    m_cancel->setEnabled(m_state.CancelEnabled(tab));
}

void TSearchRegistryPage::ShowSaveButtons() {
    for (std::size_t i = 0; i < m_saveButtons.size(); ++i)
        m_saveButtons[i]->setVisible(m_state.SaveButtonVisible(static_cast<int>(i)));
    m_saveAll->setVisible(m_state.SaveAllVisible());
}

void TSearchRegistryPage::SetBusyLook(bool busy, bool boxEditable) {
    m_search->setVisible(!busy);
    m_search->setEnabled(!busy);
    m_cancel->setVisible(busy);
    m_cancel->setEnabled(!busy || m_state.CancelEnabled(ActiveHive()));
    m_text->setReadOnly(!boxEditable);
    m_busy->setVisible(busy);
}

void TSearchRegistryPage::SearchClicked() {
    if (m_run->Busy()) return;
    const int hive = ActiveHive();
    TRegSearchRequest request;
    request.Mode = m_modes[1]->isChecked()   ? TRegSearchMode::ValueName
                   : m_modes[2]->isChecked() ? TRegSearchMode::StringData
                                             : TRegSearchMode::KeyName;
    request.Text = m_text->text().toStdString();
    request.UseDelimiter = m_delimiter->isChecked();
    request.MatchWholeString = m_wholeString->isChecked();
    request.CaseSensitive = m_caseSensitive->isChecked();
    request.UsePeriod = m_period->isChecked();
    request.PeriodStart = PeriodBound(DateValue(m_fromDate->date()), TimeValue(m_fromTime->time()));
    request.PeriodEnd = PeriodBound(DateValue(m_toDate->date()), TimeValue(m_toTime->time()));

    Model(hive).HideRows();  // the view empties at once; the records go when the run starts
    m_state.SearchClicked(hive);
    const TRegSearchDecision decision = DecideSearch(request);
    if (decision.Refusal) {
        m_text->setStyleSheet(QStringLiteral("background: red;"));
        m_dialogs.Message(QLatin1String(kRegMessageTitle), QString::fromStdString(*decision.Refusal),
                          TMessageIcon::Information);
        m_text->setStyleSheet(QString());
        m_state.Refused(hive);
        SetBusyLook(false, true);
        ShowSaveButtons();
        return;
    }

    Model(hive).Clear();
    m_state.WalkStarted(hive);
    ShowSaveButtons();
    // A value-name run reads the box as it goes, so it stays editable; the others fix their text.
    SetBusyLook(true, request.Mode == TRegSearchMode::ValueName);
    emit searchRunning(true);
    m_run->Start(Prefix().toStdString(), static_cast<THive>(hive), request);
}

void TSearchRegistryPage::OnHits(int hive, const TRegHits& batch) {
    Model(hive).AppendHits(batch);
}

void TSearchRegistryPage::OnFinished(int hive, bool, const QString& error, const QString& lastVisited) {
    const int rows = Model(hive).rowCount();
    m_state.RunEnded(hive, rows);
    m_state.TabShown(ActiveHive());
    SetBusyLook(false, true);
    ShowSaveButtons();
    emit searchRunning(false);
    // The status line keeps the last key visited, and says what the files could not give.
    QString status = lastVisited;
    if (!m_lastNotes.isEmpty())
        status = status.isEmpty() ? m_lastNotes : status + QStringLiteral(" - ") + m_lastNotes;
    if (!error.isEmpty())
        status = QStringLiteral("The search ended early: %1").arg(error) +
                 (status.isEmpty() ? QString() : QStringLiteral(" - ") + status);
    emit statusText(status);
    emit finishNotice(QLatin1String(kFinishedTitle), QLatin1String(kFinishedMessage));
}

void TSearchRegistryPage::SortView(int hive, int column) {
    m_sort.Click(column);
    Model(hive).Sort(m_sort.Column, m_sort.Reversed);
}

void TSearchRegistryPage::SaveLines(const std::vector<std::string>& lines) {
    TFileDialogRequest request;
    request.Filter = QStringLiteral("*.txt (*.txt)");
    request.DefaultSuffix = QStringLiteral("txt");
    request.ShowHidden = true;
    const QString path = m_dialogs.SaveFileName(request);
    if (path.isEmpty()) return;
    std::string error;
    if (!WriteSaveFile(path.toStdString(), lines, error))
        m_dialogs.Message(QStringLiteral("I/O Error"), QString::fromStdString(error), TMessageIcon::Error);
}

}  // namespace corvid

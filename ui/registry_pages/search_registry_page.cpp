/*
 * Searches a chosen registry for key names, value names or data and lists the hits in one tab for
 * each hive and one for all of them. The tab index ties everything together: it picks the model,
 * the view, the Save button and the hives to walk. SearchClicked builds a request, has it judged,
 * and starts m_run, which reports back through OnHits and OnFinished. m_state decides which Save
 * and Cancel buttons are offered and m_boxes which option boxes are, so they are updated first and
 * the controls then redrawn from them.
 */
#include "ui/registry_pages/search_registry_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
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
#include "platform/registry/offline_registry.h"
#include "platform/registry/registry.h"
#include "registry/reg_export.h"
#include "registry/registry_choice.h"
#include "registry/registry_editor.h"
#include "registry/results_model.h"
#include "registry/save_file.h"
#include "registry/search_run.h"
#include "registry/source_check.h"
#include "ui/common/elided_label.h"
#include "ui/common/link_label.h"
#include "ui/common/object_names.h"
#include "ui/registry_pages/registry_editor_opener.h"

namespace corvid {
namespace {

struct THiveTab {
    const char* Caption;
    const char* SaveCaption;
};
// The position in this table is the tab index, shared with m_models, m_views and m_saveButtons.
// The first five entries must also keep the order of THive, because SearchClicked casts the tab
// index straight to a hive.
const THiveTab kHiveTabs[kResultTabCount] = {
    {"HKEY_CLASSES_ROOT", "Save HKEY_CLASSES_ROOT "},
    {"HKEY_CURRENT_USER", "Save HKEY_CURRENT_USER"},
    {"HKEY_LOCAL_MACHINE", "Save HKEY_LOCAL_MACHINE"},
    {"HKEY_USERS", "Save HKEY_USERS"},
    {"HKEY_CURRENT_CONFIG", "Save HKEY_CURRENT_CONFIG"},
    // The five one after the other: each row's key path names its hive.
    {"All hives", "Save All hives"},
};

// The pickers hold date and time apart. This and TimeValue turn each half into a TDateTime, and
// PeriodBound takes the two halves for one end of the period.
TDateTime DateValue(const QDate& d) {
    return EncodeDate(d.year(), d.month(), d.day());
}
TDateTime TimeValue(const QTime& t) {
    return EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

// The locale's month abbreviations, as the time texts are written and read back.
TMonthNames LocaleMonthNames() {
    // QLocale counts months from 1 and the array from 0, so month 5 is stored at index 4. The
    // English name is replaced month by month, so a locale can end up with a mixture.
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

// The folder or file a chooser opens at: the one of that kind chosen last, else the dialog's choice.
QString LastPath(const TRegSource& current, TRegSourceKind kind) {
    return current.Kind == kind ? QString::fromStdString(current.Path) : QString();
}

}  // namespace

// The order matters here. The models must exist before BuildResults hands them to the views, and
// the controls must exist before ApplyOptionBoxes, SetBusyLook and ShowSaveButtons set them. The
// run and the page share one loader, which SaveResults may use later.
TSearchRegistryPage::TSearchRegistryPage(Dialogs& dialogs, TRegistryEditorOpener& opener,
                                         std::shared_ptr<TRegSourceLoader> loader, QWidget* parent)
    : TWindowPage(parent),
      m_dialogs(dialogs),
      m_opener(opener),
      m_loader(loader ? std::move(loader) : std::make_shared<TRegSourceLoader>()),
      m_source(ChosenRegistrySource()) {
    setObjectName(QLatin1String(names::kSearchRegistryPage));
    m_run = std::make_unique<TRegSearchRun>(m_loader);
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
    // The notes come in their own signal, so they are kept here until OnFinished adds them to the
    // status line.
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
    // The text and the two match boxes are passed on at each change, while SearchClicked also
    // copies them into the request. A change made during a run therefore reaches Live() but not
    // the request already started.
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

    // The order here is the order of m_modes. ModeClicked and SearchClicked test index 1 for value
    // names and index 2 for data, and take key names when neither is checked, so a reordering must
    // be made there too.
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
    // toggled also comes when ApplyOptionBoxes sets the box, but then it only writes back the
    // value just read from m_boxes, so nothing loops.
    connect(m_delimiter, &QCheckBox::toggled, this, [this](bool on) { m_boxes.DelimiterChecked = on; });
    for (QCheckBox* b : {m_delimiter, m_wholeString, m_caseSensitive}) options->addWidget(b);
    options->addStretch();
    grid->addLayout(options, 2, 0, 1, 2);

    m_period = new QCheckBox(QStringLiteral("Find the entries for the specified period "));
    m_period->setObjectName(QLatin1String(names::kPeriodBox));
    // clicked, unlike toggled, is not sent by setChecked. ApplyOptionBoxes can thus set this box
    // without calling PeriodBoxClicked again.
    connect(m_period, &QCheckBox::clicked, this, &TSearchRegistryPage::PeriodBoxClicked);
    grid->addWidget(m_period, 3, 0, 1, 2);
    m_periodGroup = new QGroupBox;
    m_periodGroup->setObjectName(QLatin1String(names::kPeriodGroup));
    auto* period = new QHBoxLayout(m_periodGroup);
    period->setContentsMargins(6, 2, 6, 2);
    // The date and time pickers start at the moment the page is built, so the two ends of the
    // period lie practically together until the user moves one of them.
    auto makeDate = [](const char* name) {
        auto* d = new QDateEdit(QDate::currentDate());
        d->setObjectName(QLatin1String(name));
        d->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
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

    auto* sourceRow = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Registry:"));
    sourceRow->addWidget(caption);
    m_sourceLabel = new TElidedLabel;
    m_sourceLabel->setObjectName(QLatin1String(names::kRegistrySource));
    m_sourceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sourceRow->addWidget(m_sourceLabel, 1);
    // Each entry pairs a button with the member function it runs, so another kind of source needs
    // one more row here and its chooser.
    const struct {
        const char* Caption;
        const char* Name;
        void (TSearchRegistryPage::*Choose)();
    } choosers[] = {
        {"Wine prefix...", names::kChooseWinePrefix, &TSearchRegistryPage::ChoosePrefix},
        {"Windows folder...", names::kChooseWindowsFolder, &TSearchRegistryPage::ChooseWindowsFolder},
        {"Hive file...", names::kChooseHiveFile, &TSearchRegistryPage::ChooseHiveFile},
    };
    for (const auto& c : choosers) {
        auto* button = new QPushButton(QLatin1String(c.Caption));
        button->setObjectName(QLatin1String(c.Name));
        connect(button, &QPushButton::clicked, this, c.Choose);
        sourceRow->addWidget(button);
    }
    grid->addLayout(sourceRow, 5, 0, 1, 2);
    m_sourceLabel->SetFullText(QString::fromStdString(RegSourceText(m_source)));
    return box;
}

// Builds a view for each model, the row menu they share, and the bottom row of buttons. The
// lambdas keep the tab index by value, so each view and button goes on working with its own model
// after the loop has ended.
QWidget* TSearchRegistryPage::BuildResults(const TMonthNames& months) {
    auto* results = new QWidget;
    auto* v = new QVBoxLayout(results);
    v->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QLatin1String(names::kHiveTabs));
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        auto* view = new QTreeView;
        view->setObjectName(QLatin1String(names::kHiveViews[i]));
        // The model must be set before the selection is connected further down, because setModel
        // gives the view a new selection model and a connection to an earlier one would hear
        // nothing.
        view->setModel(m_models[i].get());
        view->setRootIsDecorated(false);
        // With equal row heights the view need not measure each row, which matters when a search
        // brings many thousands of them.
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
        // The sample text has the month left out and its width added separately. If the sample
        // took 110 pixels, the widest month 25 and the icon 16, the column would be 110 + 25 + 16
        // + 32 = 183 wide.
        view->setColumnWidth(TRegResultsModel::ColTime,
                             view->fontMetrics().horizontalAdvance(QStringLiteral("28  2022 23:59:59")) +
                                 widestMonth + view->iconSize().width() + 32);
        view->setColumnWidth(TRegResultsModel::ColKeyName, view->fontMetrics().averageCharWidth() * 60);
        // The filter catches each view's resize events, which eventFilter answers by fitting the
        // key column.
        view->installEventFilter(this);
        // sectionResized comes for a drag by the user and for setColumnWidth alike.
        // m_fittingColumns is true while FitKeyColumn sets the width, so only other changes count
        // as the user's. The connection is made after the first widths are set, or those would
        // already count and stop the fitting.
        connect(view->header(), &QHeaderView::sectionResized, this, [this](int column) {
            if (column == TRegResultsModel::ColKeyName && !m_fittingColumns) m_keyColumnSized = true;
        });
        view->header()->setStretchLastSection(true);
        view->header()->setSectionsClickable(true);
        const int hive = static_cast<int>(i);
        connect(view->header(), &QHeaderView::sectionClicked, this,
                [this, hive](int column) { SortView(hive, column); });
        connect(view, &QTreeView::doubleClicked, this, [this, hive](const QModelIndex& index) {
            if (index.isValid()) m_opener.Open(Model(hive).KeyName(index.row()));
        });
        connect(view, &QTreeView::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { ShowRowMenu(view, pos); });
        // The row last made current, in whichever tab, supplies the key for the menu's bookmark
        // command. A change to no row leaves the remembered key as it was.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, hive](const QModelIndex& current) {
                    if (current.isValid()) m_bookmarkKey = Model(hive).KeyName(current.row());
                });
        m_views[i] = view;
        m_tabs->addTab(view, QLatin1String(kHiveTabs[i].Caption));
    }
    // Connected only after the tabs are added, because adding the first one changes the current
    // tab. TabChanged would then run ShowSaveButtons before the Save buttons below have been made.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TSearchRegistryPage::TabChanged);

    // One menu serves all the views. It needs no row of its own, since its command works from
    // m_bookmarkKey.
    m_rowMenu = new QMenu(this);
    m_rowMenu->setObjectName(QLatin1String(names::kRegistryRowMenu));
    QAction* bookmark = m_rowMenu->addAction(QStringLiteral("Add to Bookmarks..."));
    bookmark->setObjectName(QLatin1String(names::kAddToBookmarks));
    connect(bookmark, &QAction::triggered, this, [this] {
        if (!m_bookmarkKey.isEmpty()) emit bookmarkRequested(m_bookmarkKey);
    });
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
        connect(m_saveButtons[i], &QPushButton::clicked, this, [this, hive] { SaveResults({&Model(hive)}); });
        bottom->addWidget(m_saveButtons[i]);
    }
    // Gathers the five single-hive tabs in tab order. The "All hives" tab has its own model and
    // its own button and is not part of this.
    m_saveAll = MakeLink(QStringLiteral("Save All"), names::kSaveAllHives);
    connect(m_saveAll, &QLabel::linkActivated, this, [this] {
        SaveResults(
            {m_models[0].get(), m_models[1].get(), m_models[2].get(), m_models[3].get(), m_models[4].get()});
    });
    bottom->addWidget(m_saveAll);
    v->addLayout(bottom);
    return results;
}

// The choice is stored first and then read back, so the page searches and shows what the shared
// setting now holds rather than its own copy of the argument.
void TSearchRegistryPage::SetSource(const TRegSource& source) {
    SetChosenRegistrySource(source);
    m_source = ChosenRegistrySource();
    m_sourceLabel->SetFullText(QString::fromStdString(RegSourceText(m_source)));
}

// Only tells the problem. The callers return with it, so the registry chosen before stays in
// force.
void TSearchRegistryPage::RefuseSource(const std::string& problem) {
    m_dialogs.Message(QLatin1String(kFinishedTitle), QString::fromStdString(problem), TMessageIcon::Error);
}

void TSearchRegistryPage::ChoosePrefix() {
    // A prefix is a dot-folder as often as not (~/.wine), so the chooser shows them.
    const QString folder = m_dialogs.ChooseFolder({.Caption = QStringLiteral("Wine prefix to search"),
                                                   .Folder = LastPath(m_source, TRegSourceKind::WinePrefix),
                                                   .ShowHidden = true});
    if (folder.isEmpty()) return;
    if (const std::string problem = PrefixFolderProblem(folder.toStdString()); !problem.empty())
        return RefuseSource(problem);
    SetPrefix(folder);
}

// Takes the folder, checks it and settles whose hive is HKEY_CURRENT_USER. With no profile found
// the user stays unset, a single one is taken without asking, and with several the user picks.
// Nothing is stored until SetSource at the end, so giving up at any point keeps the earlier
// source.
void TSearchRegistryPage::ChooseWindowsFolder() {
    const QString folder = m_dialogs.ChooseFolder(
        {.Caption = QStringLiteral("Windows installation to search (the folder that holds Windows)"),
         .Folder = LastPath(m_source, TRegSourceKind::WindowsFolder)});
    if (folder.isEmpty()) return;
    const std::string root = folder.toStdString();
    if (const std::string problem = WindowsFolderProblem(root); !problem.empty())
        return RefuseSource(problem);
    QApplication::setOverrideCursor(Qt::WaitCursor);  // SOFTWARE is read for the profiles
    const std::vector<TWindowsProfile> profiles = WindowsProfiles(root, FindWindowsConfigFolder(root), true);
    // The normal pointer must be back before the list of users opens. Override cursors stack in
    // Qt, so each one set needs exactly one restore.
    QApplication::restoreOverrideCursor();
    TRegSource chosen{.Kind = TRegSourceKind::WindowsFolder, .Path = root};
    if (profiles.size() == 1) chosen.User = profiles.front().Name;
    if (profiles.size() > 1) {
        QStringList users;
        int current = 0;
        for (const TWindowsProfile& p : profiles) {
            // Preselects the user chosen last time, but only for the same installation. The list's
            // size before the name is added is that name's index: if the third profile matches,
            // two names are in and current becomes 2.
            if (m_source.Kind == TRegSourceKind::WindowsFolder && m_source.Path == root &&
                m_source.User == p.Name)
                current = static_cast<int>(users.size());
            users << QString::fromStdString(p.Name);
        }
        const int user = m_dialogs.ChooseItem(
            QStringLiteral("User profile"),
            QStringLiteral("This Windows has several users. Whose registry is HKEY_CURRENT_USER?\n"
                           "(HKEY_USERS holds every user's.)"),
            users, current);
        // A negative answer means nobody was picked. The upper check keeps the index inside
        // profiles.
        if (user < 0 || user >= static_cast<int>(profiles.size())) return;
        chosen.User = profiles[static_cast<std::size_t>(user)].Name;
    }
    SetSource(chosen);
}

void TSearchRegistryPage::ChooseHiveFile() {
    QString folder = LastPath(m_source, TRegSourceKind::HiveFile);
    // Cuts the file name off and keeps the slash: in "/mnt/c/SOFTWARE" the last slash is at 6, so
    // the first 7 characters, "/mnt/c/", remain. With no earlier hive file the path is empty,
    // lastIndexOf gives -1, and left(0) leaves it empty.
    folder = folder.left(folder.lastIndexOf(QLatin1Char('/')) + 1);
    const QString file = m_dialogs.OpenFileName({.Caption = QStringLiteral("Hive file to search"),
                                                 .Filter = QStringLiteral("All files (*)"),
                                                 .Folder = folder,
                                                 .ShowHidden = true});
    if (file.isEmpty()) return;
    if (const std::string problem = HiveFileProblem(file.toStdString()); !problem.empty())
        return RefuseSource(problem);
    SetSource({.Kind = TRegSourceKind::HiveFile, .Path = file.toStdString()});
}

// Only watches the views. The event is always handed on to the base class, so the view still gets
// its own resize.
bool TSearchRegistryPage::eventFilter(QObject* watched, QEvent* event) {
    // Each view when it is laid out: the tabs not shown get their size only when they are.
    if (event->type() == QEvent::Resize)
        if (auto* view = qobject_cast<QTreeView*>(watched)) FitKeyColumn(view);
    return TWindowPage::eventFilter(watched, event);
}

// Gives the key column three fifths of the room beside the time, but at least 40 average
// characters. In a view 1000 wide with a time column of 200 the room is 800 and the share 480,
// which beats a minimum of 280 at 7 pixels a character. At a width of 500 the share is only 180,
// so the 280 wins. Once the user has sized the column in one tab, the fitting stops in all of
// them.
void TSearchRegistryPage::FitKeyColumn(QTreeView* view) {
    if (m_keyColumnSized) return;
    m_fittingColumns = true;
    // A long key path is what the row is about; the matched value and data take the rest.
    const int room = view->width() - view->columnWidth(TRegResultsModel::ColTime);
    view->setColumnWidth(TRegResultsModel::ColKeyName,
                         std::max(view->fontMetrics().averageCharWidth() * 40, room * 3 / 5));
    m_fittingColumns = false;
}

// Making the row current sends currentRowChanged, whose handler stores the row's key for the menu,
// so it has to come before the popup. The position is in the viewport's coordinates, not the
// view's, because the header takes space above the rows.
void TSearchRegistryPage::ShowRowMenu(QTreeView* view, const QPoint& pos) {
    const QModelIndex row = view->indexAt(pos);
    if (!row.isValid()) return;
    // The row under the pointer is the one bookmarked, as a left click would have chosen it.
    view->setCurrentIndex(row);
    m_rowMenu->popup(view->viewport()->mapToGlobal(pos));
}

int TSearchRegistryPage::ActiveHive() const {
    return m_tabs->currentIndex();
}

// The ticks are copied into m_boxes before ModeChosen works on them, so it starts from what the
// user sees. ApplyOptionBoxes then shows the outcome.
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

// Copies m_boxes to the controls and decides nothing itself. Any rule about which boxes go
// together belongs in m_boxes, and this must be called after each change there.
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

// Being shown counts as a visit to the tab in front, so the state hears of it before the Save
// buttons are drawn from it.
void TSearchRegistryPage::PageShown() {
    m_state.TabShown(ActiveHive());
    ShowSaveButtons();
    m_text->setFocus();
}

// Cancel is asked about again at each change of tab, as the answer depends on the tab in front as
// well as on the run.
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

// Goes through the button instead of the run, so a stop asked for elsewhere is bound by the same
// conditions as the user's own click.
void TSearchRegistryPage::StopSearch() {
    if (m_cancel->isVisible() && m_cancel->isEnabled()) m_cancel->click();
}

// Search and Cancel take turns in the same place, and the moving bar shows with Cancel. Callers
// must update m_state first, because a busy look asks it whether Cancel may be used on the active
// tab. boxEditable is separate from busy, since one kind of run leaves the text open.
void TSearchRegistryPage::SetBusyLook(bool busy, bool boxEditable) {
    m_search->setVisible(!busy);
    m_search->setEnabled(!busy);
    m_cancel->setVisible(busy);
    m_cancel->setEnabled(!busy || m_state.CancelEnabled(ActiveHive()));
    m_text->setReadOnly(!boxEditable);
    m_busy->setVisible(busy);
}

// Reads the controls into a request, then either refuses it or starts the run. Each path moves
// m_state through its own steps: SearchClicked and Refused, or SearchClicked and WalkStarted. The
// buttons are redrawn from it after that.
void TSearchRegistryPage::SearchClicked() {
    // One run at a time: the page has a single m_run and a single m_searched, which OnFinished
    // still needs for the run in progress.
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
        // The box is red while the message is up and gets its normal style back when Message
        // returns.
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
    // The tab index becomes the list of hives: tab 2 gives a list with just the third hive, and
    // the "All hives" tab gives the full list. It is kept in a member because OnFinished checks
    // the same hives for files that were not read.
    m_searched = hive == kAllHivesTab ? AllHives() : std::vector<THive>{static_cast<THive>(hive)};
    m_started = m_now();
    // Started last, so the model is empty, the state set and the start time taken before any hits
    // arrive.
    m_run->Start(m_source, hive, m_searched, request);
}

// The rows go to the tab named by the argument, not the one in front, so the user may change tabs
// during a run.
void TSearchRegistryPage::OnHits(int hive, const TRegHits& batch) {
    Model(hive).AppendHits(batch);
}

// Ends the run in m_state, restores the controls and then reports once. An unreadable source comes
// first, then hives left unsearched, then the finish notice, and each of the first two returns so
// that no second message follows.
void TSearchRegistryPage::OnFinished(int hive, bool, const QString& error, const QString&) {
    const int rows = Model(hive).rowCount();
    m_state.RunEnded(hive, rows);
    // The tab in front may not be the one searched, so the state is told of it again after
    // RunEnded and before the buttons are drawn.
    m_state.TabShown(ActiveHive());
    SetBusyLook(false, true);
    ShowSaveButtons();
    emit searchRunning(false);
    // The status line counts the keys found, and says what the files could not give.
    const std::size_t keys = Model(hive).ShownKeyPaths().size();
    // One key gives "1 key found", while 0 and 2 give "0 keys found" and "2 keys found". The
    // number is of key paths, not of rows.
    QString status = QStringLiteral("%1 %2 found").arg(keys).arg(keys == 1 ? "key" : "keys");
    if (!m_lastNotes.isEmpty()) status += QStringLiteral(" - ") + m_lastNotes;
    // Both texts go in with a single arg call. With two calls in a row, a "%2" inside the error
    // text would be taken for the place of the status.
    if (!error.isEmpty()) status = QStringLiteral("The search ended early: %1 - %2").arg(error, status);
    // A source that could not be read at all (the installation or the hive file is gone) says so.
    if (const std::string unreadable = m_run->LoadError(); !unreadable.empty()) {
        emit statusText(QString::fromStdString(unreadable));
        m_dialogs.Message(QLatin1String(kFinishedTitle), QString::fromStdString(unreadable),
                          TMessageIcon::Error);
        return;
    }
    emit statusText(status);
    // Files the hives are read from that were missing or unreadable leave the answer incomplete:
    // that is worth a box, naming the folder and the files.
    const std::shared_ptr<const TRegistry> registry = m_run->LastRegistry();
    // With no registry from the run there is nothing to check, so the text stays empty and the box
    // is skipped.
    if (const std::string unread = registry ? UnsearchedHivesText(*registry, m_searched) : std::string();
        !unread.empty()) {
        m_dialogs.Message(QLatin1String(kFinishedTitle), QString::fromStdString(unread), TMessageIcon::Error);
        return;
    }
    // The user watching the list sees the end there; one away from it (the window hidden, or a long
    // run) is told.
    if (!window()->isVisible() || m_now() - m_started > kLongSearch)
        emit finishNotice(QLatin1String(kFinishedTitle), QLatin1String(kFinishedMessage));
}

// One sort state serves all the tabs, so a click in one tab follows on from the last click in any
// other. Only the clicked tab's model is sorted.
void TSearchRegistryPage::SortView(int hive, int column) {
    m_sort.Click(column);
    Model(hive).Sort(m_sort.Column, m_sort.Reversed);
}

// Writes the given views, in the order listed, to one file. The ending of the chosen name settles
// the format, not the filter picked in the dialog: "found.REG" becomes a registry export, and any
// other ending gets the text lines.
void TSearchRegistryPage::SaveResults(std::initializer_list<const TRegResultsModel*> views) {
    TFileDialogRequest request;
    request.Filter = QStringLiteral("*.txt (*.txt);;*.reg (*.reg)");
    request.DefaultSuffix = QStringLiteral("txt");
    request.ShowHidden = true;
    const QString path = m_dialogs.SaveFileName(request);
    if (path.isEmpty()) return;
    std::string error;
    bool saved;
    if (path.endsWith(QLatin1String(".reg"), Qt::CaseInsensitive)) {
        // A .reg file: the keys found with their values, for `wine reg import` or the Registry Editor.
        std::vector<std::string> keys;
        for (const TRegResultsModel* view : views) {
            std::vector<std::string> more = view->ShownKeyPaths();
            // The paths are moved, not copied, as more is dropped right after. Keys that appear
            // twice are not removed here.
            keys.insert(keys.end(), std::make_move_iterator(more.begin()),
                        std::make_move_iterator(more.end()));
        }
        // The registry from the last run is preferred, so the values come from what was searched
        // and need no second reading. The chosen source is loaded only when there is none.
        std::shared_ptr<const TRegistry> registry = m_run->LastRegistry();
        if (!registry) {
            const TRegSourceLoad load = m_loader->Load(m_source);
            registry = load.Registry;
            error = load.Error;
        }
        // A failed load leaves registry null, so nothing is written, saved is false and the load's
        // error is the one shown below.
        saved = registry && WriteRegExport(path.toStdString(), *registry, keys, error);
    } else {
        saved = WriteSaveFile(path.toStdString(), SaveLinesOfViews(views), error);
    }
    if (!saved)
        m_dialogs.Message(QStringLiteral("I/O Error"), QString::fromStdString(error), TMessageIcon::Error);
}

}  // namespace corvid

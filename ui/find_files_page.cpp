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
#include "findpage/file_operations.h"
#include "findpage/find_run.h"
#include "findpage/found_files_model.h"
#include "findpage/result_actions.h"
#include "findpage/saved_list.h"
#include "platform/desktop/places.h"
#include "shell/dialogs.h"
#include "shell/search_history.h"
#include "ui/file_icons_provider.h"

namespace corvid {
namespace {

enum PlaceRole { KindRole = Qt::UserRole + 1, LocationRole };

// The place kinds; the member of the same name hides the type's own name.
using PlaceKind = enum TPlace::Kind;

QPushButton* MakeHeader(const QString& caption, const char* name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    b->setFlat(false);
    b->setStyleSheet(QStringLiteral("text-align:left; font-weight:bold; padding:3px;"));
    return b;
}

QLabel* MakeLink(const QString& caption, const char* name) {
    auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()));
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setFocusPolicy(Qt::TabFocus);
    return l;
}

}  // namespace

TFindFilesPage::TFindFilesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history,
                               TOwnerQueue& queue, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs), m_files(files), m_history(history) {
    setObjectName(QStringLiteral("FindFilesPage"));
    m_model = std::make_unique<TFoundFilesModel>();
    m_run = std::make_unique<TFindRun>(*m_model, queue);
    m_actions = std::make_unique<TResultActions>(*m_model, m_dialogs, m_files);
    m_model->SetIconProvider(FileIconProvider());

    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    const char* headerNames[] = {"suiPanel4", "suiPanel5", "suiPanel6"};
    const QString headerCaptions[] = {QStringLiteral("Name and Location"), QStringLiteral("Date"),
                                      QStringLiteral("Attributes and Size")};
    QWidget* panels[] = {BuildNamePanel(), BuildDatePanel(), BuildAttributesPanel()};
    for (int i = 0; i < 3; ++i) {
        m_headers[i] = MakeHeader(headerCaptions[i], headerNames[i]);
        m_panels[i] = panels[i];
        connect(m_headers[i], &QPushButton::clicked, this, [this, i] { ShowPanel(i); });
        leftLayout->addWidget(m_headers[i]);
        leftLayout->addWidget(m_panels[i], 1);
    }
    left->setFixedWidth(270);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(left);
    layout->addWidget(BuildResults(), 1);

    connect(m_run.get(), &TFindRun::searchBegan, this, &TFindFilesPage::OnSearchBegan);
    connect(m_run.get(), &TFindRun::folderShown, this, &TFindFilesPage::statusText);
    connect(m_run.get(), &TFindRun::searchFinished, this, &TFindFilesPage::OnSearchFinished);
    connect(m_model.get(), &TFoundFilesModel::nameEdited, this, &TFindFilesPage::OnNameEdited);

    m_timer2 = new QTimer(this);
    m_timer2->setInterval(500);
    connect(m_timer2, &QTimer::timeout, this, [this] { m_actions->Timer2Timer(); });

    vratiparametre();
}

TFindFilesPage::~TFindFilesPage() = default;

QWidget* TFindFilesPage::BuildNamePanel() {
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);

    m_nameGroup = new QGroupBox;
    auto* grid = new QVBoxLayout(m_nameGroup);
    auto* fileNameLabel = new QLabel(QStringLiteral("File &name:"));
    m_fileName = new QComboBox;
    m_fileName->setObjectName(QStringLiteral("Filename"));
    m_fileName->setEditable(true);
    m_fileName->setInsertPolicy(QComboBox::NoInsert);
    fileNameLabel->setBuddy(m_fileName);
    grid->addWidget(fileNameLabel);
    grid->addWidget(m_fileName);

    auto* phraseRow = new QHBoxLayout;
    auto* phraseLabel = new QLabel(QStringLiteral("Containing &Text:"));
    m_optionsGroup = new QWidget;
    auto* optionsLayout = new QHBoxLayout(m_optionsGroup);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    auto* options = new QPushButton(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("Options"));
    options->setFlat(true);
    m_optionsMenu = new QMenu(options);
    m_wholeWord = m_optionsMenu->addAction(QStringLiteral("Whole Word"));
    m_caseSensitive = m_optionsMenu->addAction(QStringLiteral("Case Sensitive"));
    m_excluded = m_optionsMenu->addAction(QStringLiteral("Excluded"));
    for (QAction* a : {m_wholeWord, m_caseSensitive, m_excluded}) {
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, a] { ToggleOption(a); });
    }
    m_optionsMenu->addSeparator();
    m_discardAll = m_optionsMenu->addAction(QStringLiteral("Discard all"));
    m_discardAll->setEnabled(false);
    connect(m_discardAll, &QAction::triggered, this, [this] {
        for (QAction* a : {m_wholeWord, m_caseSensitive, m_excluded}) a->setChecked(false);
        m_optionCount = 0;
        m_discardAll->setEnabled(false);
    });
    options->setMenu(m_optionsMenu);
    optionsLayout->addWidget(options);
    phraseRow->addWidget(phraseLabel);
    phraseRow->addStretch();
    phraseRow->addWidget(m_optionsGroup);
    grid->addLayout(phraseRow);
    m_phrase = new QLineEdit;
    m_phrase->setObjectName(QStringLiteral("Phrase"));
    phraseLabel->setBuddy(m_phrase);
    grid->addWidget(m_phrase);

    m_locationMode = new QRadioButton(QStringLiteral("&Location"));
    m_locationMode->setObjectName(QStringLiteral("RadioButton1"));
    m_jsc = new QComboBox;
    m_jsc->setObjectName(QStringLiteral("Jsc"));
    m_specifyMode = new QRadioButton(QStringLiteral("S&pecify Locations"));
    m_specifyMode->setObjectName(QStringLiteral("RadioButton2"));
    m_locations = new QTreeWidget;
    m_locations->setObjectName(QStringLiteral("ListViewizabrani"));
    m_locations->setHeaderLabels({QStringLiteral("Location"), QStringLiteral("Path to location")});
    m_locations->setRootIsDecorated(false);
    m_locations->setContextMenuPolicy(Qt::CustomContextMenu);
    m_locations->setMinimumHeight(70);
    connect(m_locations, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (!m_specifyMode->isChecked() || m_locations->topLevelItemCount() == 0 ||
            m_findButtons[0]->text() != QLatin1String("Find"))
            return;
        QMenu menu;
        QAction* removeSelected = menu.addAction(QStringLiteral("Remove Selected"));
        QAction* removeAll = menu.addAction(QStringLiteral("Remove All"));
        QAction* chosen = menu.exec(m_locations->viewport()->mapToGlobal(pos));
        if (chosen == removeSelected) {
            int row = m_locations->indexOfTopLevelItem(m_locations->currentItem());
            if (row >= 0 && m_locations->currentItem()->isSelected()) {
                m_selectedLocations.removeAt(row);
                delete m_locations->takeTopLevelItem(row);
            }
        } else if (chosen == removeAll) {
            m_selectedLocations.clear();
            m_locations->clear();
        }
    });
    for (const TPlace& place : ChooserPlaces()) {
        m_jsc->addItem(place.Caption);
        m_jsc->setItemData(m_jsc->count() - 1, static_cast<int>(place.Kind), KindRole);
        m_jsc->setItemData(m_jsc->count() - 1, place.Location, LocationRole);
    }
    connect(m_jsc, &QComboBox::activated, this, [this](int) { JscChange(); });
    connect(m_locationMode, &QRadioButton::clicked, this, &TFindFilesPage::RadioButton1Click);
    connect(m_specifyMode, &QRadioButton::clicked, this, &TFindFilesPage::RadioButton2Click);
    grid->addWidget(m_locationMode);
    grid->addWidget(m_jsc);
    grid->addWidget(m_specifyMode);
    grid->addWidget(m_locations, 100);
    m_subfolders = new QCheckBox(QStringLiteral("Include s&ubfolders"));
    m_subfolders->setObjectName(QStringLiteral("Subfolders"));
    grid->addWidget(m_subfolders);
    grid->addStretch(1);  // takes the room of the hidden location list in "Location" mode
    v->addWidget(m_nameGroup, 1);

    m_findButtons[0] = new QPushButton(QStringLiteral("Find"));
    m_findButtons[0]->setObjectName(QStringLiteral("suiPanel7"));
    m_saveLinks[0] = MakeLink(QStringLiteral("Save Search"), "Label13");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_saveLinks[0]);
    bottom->addStretch();
    bottom->addWidget(m_findButtons[0]);
    v->addLayout(bottom);
    return panel;
}

QWidget* TFindFilesPage::BuildDatePanel() {
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);
    m_dateContents = new QWidget;
    auto* contents = new QVBoxLayout(m_dateContents);
    contents->setContentsMargins(0, 0, 0, 0);
    const QString groups[] = {QStringLiteral("Created"), QStringLiteral("Modified"), QStringLiteral("Accesed")};
    const char* prefixes[] = {"C", "M", "A"};
    const char* pickerNames[] = {"Created", "Modified", "Accessed"};
    for (int g = 0; g < 3; ++g) {
        auto* box = new QGroupBox(groups[g]);
        auto* grid = new QGridLayout(box);
        grid->setVerticalSpacing(1);
        // Rows: Before Date, Before Time, After Date, After Time.
        const QString captions[] = {QStringLiteral("Before Date:"), QStringLiteral("Before Time:"),
                                    QStringLiteral("After Date:"), QStringLiteral("After Time:")};
        const char* suffixes[] = {"BD", "BT", "AD", "AT"};
        for (int k = 0; k < 4; ++k) {
            const int boundIndex = g * 2 + k / 2;  // CreatedBefore, CreatedAfter, ...
            auto* check = new QCheckBox(captions[k]);
            check->setObjectName(QLatin1String(prefixes[g]) + QLatin1String(suffixes[k]));
            m_dateBoxes[static_cast<std::size_t>(g * 4 + k)] = check;
            QWidget* picker;
            const QString which = QLatin1String(pickerNames[g]) + (k < 2 ? QLatin1String("Before") : QLatin1String("After"));
            if (k % 2 == 0) {
                auto* d = new QDateEdit;
                d->setCalendarPopup(true);
                d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                d->setObjectName(which + QLatin1String("Date"));
                m_datePickers[static_cast<std::size_t>(boundIndex)] = d;
                picker = d;
            } else {
                auto* t = new QTimeEdit;
                t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
                t->setObjectName(which + QLatin1String("Time"));
                m_timePickers[static_cast<std::size_t>(boundIndex)] = t;
                picker = t;
            }
            picker->setEnabled(false);
            connect(check, &QCheckBox::toggled, picker, &QWidget::setEnabled);
            grid->addWidget(check, k, 0);
            grid->addWidget(picker, k, 1);
        }
        contents->addWidget(box);
    }
    v->addWidget(m_dateContents, 1);
    m_findButtons[1] = new QPushButton(QStringLiteral("Find"));
    m_findButtons[1]->setObjectName(QStringLiteral("SuiPanel8"));
    m_saveLinks[1] = MakeLink(QStringLiteral("Save Search"), "Label15");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_saveLinks[1]);
    bottom->addStretch();
    bottom->addWidget(m_findButtons[1]);
    v->addLayout(bottom);
    return panel;
}

QWidget* TFindFilesPage::BuildAttributesPanel() {
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);
    m_attributeContents = new QWidget;
    auto* contents = new QVBoxLayout(m_attributeContents);
    contents->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("Attributes"));
    auto* grid = new QGridLayout(group);
    const auto& properties = AttributeProperties();
    // Shown: Archive, Readonly, Hidden, System, Directory, Compressed; the others exist, ticked, unseen.
    const QStringList shown = {QStringLiteral("Archive"), QStringLiteral("Readonly"), QStringLiteral("Hidden"),
                               QStringLiteral("System"), QStringLiteral("Directory"), QStringLiteral("Compressed")};
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const QString name = QString::fromLatin1(properties[i].Name.data(), static_cast<qsizetype>(properties[i].Name.size()));
        auto* box = new QCheckBox(name, group);
        box->setObjectName(name);
        box->setTristate(true);
        m_attributes[i] = box;
        int at = static_cast<int>(shown.indexOf(name));
        if (at >= 0)
            grid->addWidget(box, at / 2, at % 2);
        else
            box->hide();
    }
    contents->addWidget(group);
    m_ignoreJunctions = new QCheckBox(QStringLiteral("Ignore &Junctions"));
    m_ignoreJunctions->setObjectName(QStringLiteral("suiCheckBox5"));
    m_ignoreJunctions->setChecked(true);
    contents->addWidget(m_ignoreJunctions);

    auto* sizeBox = new QGroupBox(QStringLiteral("Size"));
    auto* sizeGrid = new QGridLayout(sizeBox);
    auto makeUnit = [](const char* name) {
        auto* c = new QComboBox;
        c->setObjectName(QLatin1String(name));
        c->addItems({QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
        c->setCurrentIndex(suKB);
        return c;
    };
    m_sizeMin = new QSpinBox;
    m_sizeMin->setObjectName(QStringLiteral("SizeMin"));
    m_sizeMin->setRange(0, 32767);
    m_sizeMinUnit = makeUnit("SizeMinUnit");
    m_sizeMax = new QSpinBox;
    m_sizeMax->setObjectName(QStringLiteral("SizeMax"));
    m_sizeMax->setRange(0, 32767);
    m_sizeMaxUnit = makeUnit("SizeMaxUnit");
    sizeGrid->addWidget(new QLabel(QStringLiteral("At Least:")), 0, 0);
    sizeGrid->addWidget(m_sizeMin, 0, 1);
    sizeGrid->addWidget(m_sizeMinUnit, 0, 2);
    sizeGrid->addWidget(new QLabel(QStringLiteral("At Most:")), 1, 0);
    sizeGrid->addWidget(m_sizeMax, 1, 1);
    sizeGrid->addWidget(m_sizeMaxUnit, 1, 2);
    contents->addWidget(sizeBox);
    contents->addStretch();
    v->addWidget(m_attributeContents, 1);
    m_findButtons[2] = new QPushButton(QStringLiteral("Find"));
    m_findButtons[2]->setObjectName(QStringLiteral("suiPanel9"));
    m_saveLinks[2] = MakeLink(QStringLiteral("Save Search"), "Label16");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_saveLinks[2]);
    bottom->addStretch();
    bottom->addWidget(m_findButtons[2]);
    v->addLayout(bottom);
    for (QPushButton* b : m_findButtons) connect(b, &QPushButton::clicked, this, &TFindFilesPage::FindClicked);
    for (QLabel* l : m_saveLinks) connect(l, &QLabel::linkActivated, this, [this] { SaveSearch(); });
    return panel;
}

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
    connect(m_foundFiles->header(), &QHeaderView::sectionClicked, this, &TFindFilesPage::FoundFilesColumnClick);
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
            m_timer2->stop();
            const std::vector<int> rows = SelectedRows();
            if (rows.empty() || !m_actions->PrepareMenu(rows)) return;
            if (m_actions->ApplyVerb(verb, rows)) m_timer2->start();
            m_exmis->setVisible(m_model->HasMarkedMissing());
        });
    }

    m_listMenu = new QMenu(this);
    QAction* showMenu = m_listMenu->addAction(QStringLiteral("Show Context Menu"));
    QFont bold = showMenu->font();
    bold.setBold(true);
    showMenu->setFont(bold);
    m_listMenu->setDefaultAction(showMenu);
    connect(showMenu, &QAction::triggered, this, &TFindFilesPage::kontextmeni);
    QAction* openLocation = m_listMenu->addAction(QStringLiteral("Open Location"));
    connect(openLocation, &QAction::triggered, this, [this] {
        if (m_foundFiles->currentIndex().isValid()) m_actions->OpenLocation(m_foundFiles->currentIndex().row());
    });
    m_exmis = m_listMenu->addAction(QStringLiteral("Export List of Missing Files"));
    m_exmis->setVisible(false);
    connect(m_exmis, &QAction::triggered, this, [this] { m_actions->exmisClick(); });

    auto* bottom = new QHBoxLayout;
    const char* names[] = {"Rbmov", "RbMus", "RbIm", "Rboff"};
    const QString captions[] = {QStringLiteral("Movies"), QStringLiteral("Music"), QStringLiteral("Images"),
                                QStringLiteral("Office Documents")};
    for (int i = 0; i < 4; ++i) {
        m_categories[static_cast<std::size_t>(i)] = new QCheckBox(captions[i]);
        m_categories[static_cast<std::size_t>(i)]->setObjectName(QLatin1String(names[i]));
        bottom->addWidget(m_categories[static_cast<std::size_t>(i)]);
    }
    bottom->addStretch();
    m_previousSearches = MakeLink(QStringLiteral("Previous Searches:"), "Label27");
    connect(m_previousSearches, &QLabel::linkActivated, this, [this] { PreviousSearches(); });
    bottom->addWidget(m_previousSearches);
    v->addLayout(bottom);
    return right;
}

TFindRequest TFindFilesPage::Request() const {
    TFindRequest r;
    r.FileName = m_fileName->currentText();
    r.Phrase = m_phrase->text();
    r.WholeWord = m_wholeWord->isChecked();
    r.CaseSensitive = m_caseSensitive->isChecked();
    r.Excluded = m_excluded->isChecked();
    r.SelectedLocations = m_selectedLocations;
    r.Subfolders = m_subfolders->isChecked();
    for (std::size_t b = 0; b < 6; ++b) {
        TDateBound& bound = r.Dates[b];
        // Boxes run per group: Before Date, Before Time, After Date, After Time.
        const std::size_t group = b / 2, after = b % 2;
        bound.DateOn = m_dateBoxes[group * 4 + after * 2]->isChecked();
        bound.TimeOn = m_dateBoxes[group * 4 + after * 2 + 1]->isChecked();
        bound.Date = m_datePickers[b]->date();
        bound.Time = m_timePickers[b]->time();
    }
    for (std::size_t i = 0; i < m_attributes.size(); ++i) r.Attributes[i] = m_attributes[i]->checkState();
    r.SizeMin = m_sizeMin->value();
    r.SizeMinUnit = static_cast<TSizeUnit>(m_sizeMinUnit->currentIndex());
    r.SizeMax = m_sizeMax->value();
    r.SizeMaxUnit = static_cast<TSizeUnit>(m_sizeMaxUnit->currentIndex());
    r.Movies = m_categories[0]->isChecked();
    r.Music = m_categories[1]->isChecked();
    r.Images = m_categories[2]->isChecked();
    r.OfficeDocuments = m_categories[3]->isChecked();
    return r;
}

void TFindFilesPage::ShowPanel(int index) {
    for (int i = 0; i < 3; ++i) m_panels[i]->setVisible(i == index);
}

void TFindFilesPage::SetDrawIcons(bool draw) {
    m_drawIcons = draw;
    m_model->SetIconProvider(draw ? FileIconProvider() : std::function<QIcon(const TResultRow&)>());
}

void TFindFilesPage::FillHistory(const QStringList& entries) {
    const QString text = m_fileName->currentText();
    m_fileName->clear();
    for (const QString& e : entries)
        if (!e.trimmed().isEmpty()) m_fileName->addItem(e);
    m_fileName->setCurrentText(text);
}

void TFindFilesPage::SetLocation(const QString& folder) {
    int at = m_jsc->findData(folder, LocationRole);
    if (at < 0) {
        m_jsc->insertItem(0, folder);
        m_jsc->setItemData(0, static_cast<int>(PlaceKind::Folder), KindRole);
        m_jsc->setItemData(0, folder, LocationRole);
        at = 0;
    }
    m_jsc->setCurrentIndex(at);
    JscChange();
}

void TFindFilesPage::vratiparametre() {
    m_fileName->setCurrentText(QString());
    m_phrase->clear();
    m_jsc->setCurrentIndex(0);
    m_selectedLocations = ChooserLocations();
    m_subfolders->setChecked(true);
    m_wholeWord->setChecked(false);
    m_caseSensitive->setChecked(false);
    m_optionCount = m_excluded->isChecked() ? 1 : 0;
    m_discardAll->setEnabled(m_optionCount > 1);
    for (QCheckBox* b : m_dateBoxes) b->setChecked(false);
    for (QDateEdit* d : m_datePickers) d->setDate(QDate::currentDate());
    for (QTimeEdit* t : m_timePickers) t->setTime(QTime::currentTime());
    for (QCheckBox* a : m_attributes) a->setCheckState(Qt::Checked);
    m_model->Clear();
    m_locationMode->setChecked(true);
    RadioButton1Click();
    ShowPanel(0);
    for (QLabel* l : m_saveLinks) l->hide();
}

void TFindFilesPage::RadioButton1Click() {
    m_locations->clear();
    m_locations->hide();
    m_fileName->setCurrentText(QString());
    m_phrase->clear();
    m_jsc->setCurrentIndex(0);
    m_selectedLocations = ChooserLocations();
}

void TFindFilesPage::RadioButton2Click() {
    m_selectedLocations.clear();
    m_locations->clear();
    m_locations->show();
    m_model->Clear();
}

bool TFindFilesPage::bezduplikata(const QString& entry) {
    if (!m_selectedLocations.contains(entry)) return true;
    if (!m_inPripremazanovfind) m_dialogs.Inform(QStringLiteral("Selected Location is Already in the Search List."));
    return false;
}

void TFindFilesPage::AddLocationRow(const QString& caption, const QString& pathToLocation, const QString& entry) {
    if (!bezduplikata(entry)) return;
    m_selectedLocations << entry;
    auto* item = new QTreeWidgetItem(m_locations, {caption, pathToLocation});
    m_locations->addTopLevelItem(item);
}

void TFindFilesPage::JscChange() {
    const int index = m_jsc->currentIndex();
    if (index < 0) return;
    const auto kind = static_cast<PlaceKind>(m_jsc->itemData(index, KindRole).toInt());
    const QString location = m_jsc->itemData(index, LocationRole).toString();
    const QString caption = m_jsc->itemText(index);
    const bool single = m_locationMode->isChecked();
    switch (kind) {
        case PlaceKind::Browse: {
            if (single) m_selectedLocations.clear();
            const QString folder = m_dialogs.ExistingFolder(QStringLiteral("Browse for Folder"), QString());
            if (folder.isEmpty()) return;
            QString f = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
            if (single) {
                SetLocation(f);
            } else {
                QFileInfo info(folder);
                AddLocationRow(info.fileName().isEmpty() ? f : info.fileName(), info.absolutePath(), f + QLatin1Char(';'));
            }
            return;
        }
        case PlaceKind::Computer:
        case PlaceKind::LocalHardDrives: {
            const QString text = kind == PlaceKind::Computer ? AllDrivesText() : FixedDrivesText();
            if (single)
                m_selectedLocations = {text};
            else
                AddLocationRow(caption,
                               kind == PlaceKind::Computer ? QStringLiteral("Searching My Computer")
                                                              : QStringLiteral("Searching Local Hard Drives"),
                               kind == PlaceKind::Computer ? text + QLatin1Char(';') : text);
            return;
        }
        case PlaceKind::Network: {
            const QString folder = m_dialogs.ExistingFolder(QStringLiteral("Browse for Folder"), NetworkFolder());
            if (folder.isEmpty()) return;
            QString f = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
            if (single)
                SetLocation(f);
            else
                AddLocationRow(folder, QFileInfo(folder).absolutePath(), f + QLatin1Char(';'));
            return;
        }
        case PlaceKind::RecycleBin: {
            const QString trash = TrashFilesFolder();
            if (single)
                m_selectedLocations = {trash};
            else
                AddLocationRow(caption, QStringLiteral("Searching Recycle Bin"), trash + QLatin1Char(';'));
            return;
        }
        case PlaceKind::Folder:
        case PlaceKind::Mount: {
            if (!QFileInfo(location).isDir()) {
                m_dialogs.Warning(location + QStringLiteral("is Not Available"));
                return;
            }
            if (single) {
                m_selectedLocations = {location};
            } else {
                m_model->Clear();
                QString trimmed = location.endsWith(QLatin1Char('/')) && location.size() > 1 ? location.chopped(1) : location;
                QFileInfo info(trimmed);
                QString name = info.fileName().isEmpty() ? trimmed : info.fileName();
                QString rest = info.fileName().isEmpty() ? QString() : info.absolutePath();
                AddLocationRow(name, rest, location + QLatin1Char(';'));
            }
            return;
        }
    }
}

QStringList TFindFilesPage::ChooserLocations() const {
    if (m_jsc->currentIndex() < 0) return {};
    switch (static_cast<PlaceKind>(m_jsc->currentData(KindRole).toInt())) {
        case PlaceKind::Computer: return {AllDrivesText()};
        case PlaceKind::LocalHardDrives: return {FixedDrivesText()};
        case PlaceKind::RecycleBin: return {TrashFilesFolder()};
        case PlaceKind::Folder:
        case PlaceKind::Mount: return {m_jsc->currentData(LocationRole).toString()};
        case PlaceKind::Network:
        case PlaceKind::Browse: break;  // a folder chosen there became a chooser entry of its own
    }
    return {};
}

void TFindFilesPage::ToggleOption(QAction* action) {
    m_optionCount += action->isChecked() ? 1 : -1;
    m_discardAll->setEnabled(m_optionCount > 1);
}

void TFindFilesPage::zabrana() {
    m_optionsGroup->setEnabled(false);
    m_dateContents->setEnabled(false);
    m_attributeContents->setEnabled(false);
}

void TFindFilesPage::odbrana() {
    m_optionsGroup->setEnabled(true);
    m_dateContents->setEnabled(true);
    m_attributeContents->setEnabled(true);
    m_nameGroup->setEnabled(true);
}

void TFindFilesPage::SetButtons(const QString& caption) {
    for (QPushButton* b : m_findButtons) {
        b->setText(caption);
        b->setEnabled(true);
    }
}

void TFindFilesPage::pripremazanovfind() {
    m_inPripremazanovfind = true;
    if (m_locationMode->isChecked()) m_selectedLocations = ChooserLocations();
    ShowPanel(0);
    for (QPushButton* h : m_headers) h->setEnabled(true);
    odbrana();
    SetButtons(QStringLiteral("Find"));
    m_inPripremazanovfind = false;
}

void TFindFilesPage::FindClicked() {
    if (m_findButtons[0]->text() != QLatin1String("Find")) {
        m_run->Stop();
        pripremazanovfind();
        return;
    }
    m_actions->KeepMissingRows = false;
    const bool single = m_locationMode->isChecked();
    if (single) m_selectedLocations = ChooserLocations();
    const TFindRequest request = Request();
    const QString categoryMasks = CategoryMasks(request);
    if (!m_history.popunaffhistory(request.FileName, m_dialogs)) return;
    zabrana();
    emit searchRunning(true);
    m_model->SetMissingMarksOn(false);
    for (QPushButton* h : m_headers) h->setEnabled(true);

    FillCriteria(request, categoryMasks, m_run->FindFile().Criteria());
    m_run->Start(m_ignoreJunctions->isChecked(), m_drawIcons);
    if (single) m_selectedLocations.clear();

    if (!single && request.SelectedLocations.isEmpty()) {
        m_dialogs.Inform(QStringLiteral("Please Add at Least One Directory in Locations to be Searched."));
        SetButtons(QStringLiteral("Find"));
        odbrana();
        return;
    }
    if (m_run->Busy()) SetButtons(QStringLiteral("Stop"));
}

void TFindFilesPage::OnSearchBegan() {
    m_timer2->stop();
    for (QLabel* l : m_saveLinks) l->hide();
    m_locationMode->setEnabled(false);
    m_specifyMode->setEnabled(false);
    m_previousSearches->setEnabled(false);
    m_exmis->setVisible(false);
    m_actions->SortColumn = -1;
    m_foundFiles->header()->setSortIndicatorShown(false);
}

void TFindFilesPage::OnSearchFinished(const QString& statusLine) {
    emit statusText(statusLine);
    ShowPanel(0);
    pripremazanovfind();
    emit searchRunning(false);
    m_previousSearches->setEnabled(true);
    m_locationMode->setEnabled(true);
    m_specifyMode->setEnabled(true);
    if (m_model->rowCount() > 0)
        for (QLabel* l : m_saveLinks) l->show();
}

void TFindFilesPage::FoundFilesColumnClick(int column) {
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
    m_foundFiles->header()->setSortIndicator(column, m_actions->SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

std::vector<int> TFindFilesPage::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : m_foundFiles->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFindFilesPage::ShowListMenu(const QPoint& pos) {
    if (SelectedRows().empty()) return;
    m_exmis->setVisible(m_model->HasMarkedMissing());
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

void TFindFilesPage::kontextmeni() {
    m_timer2->stop();
    const std::vector<int> rows = SelectedRows();
    if (!m_actions->PrepareMenu(rows)) return;
    const QStringList paths = m_actions->MenuPaths(rows);
    if (paths.isEmpty()) return;
    const QString verb = ShowShellMenu(paths, QCursor::pos());
    if (verb == QLatin1String("rename")) {
        m_foundFiles->edit(m_model->index(m_foundFiles->currentIndex().row(), 0));
        return;
    }
    if (m_actions->ApplyVerb(verb, rows)) m_timer2->start();
    m_exmis->setVisible(m_model->HasMarkedMissing());
}

void TFindFilesPage::OnNameEdited(int row, const QString& newName) { m_actions->FoundFilesEdited(row, newName); }

void TFindFilesPage::SaveSearch() {
    TFileDialogSpec spec;
    spec.Caption = QStringLiteral("Save Search");
    spec.Filter = QStringLiteral("Save Search (*.cvq)");
    spec.DefaultSuffix = QStringLiteral("cvq");
    const QString path = m_dialogs.SaveFileName(spec);
    if (!path.isEmpty()) SacuvajListView(m_model->Rows(), path, m_dialogs);
}

bool TFindFilesPage::OpenSavedList(const QString& path) {
    TResultRows rows = m_model->Rows();
    if (!PopuniListView(rows, path, m_dialogs)) return false;
    m_exmis->setVisible(false);
    for (TResultRow& r : rows) {
        if (IsMissingPath(r.FullPath())) {
            while (r.Cells.size() < 3) r.Cells << QString();
            r.Cells[2] += kMissingMark;
        }
    }
    m_model->SetRows(std::move(rows));
    m_model->napravifosl();
    m_model->SetMissingMarksOn(true);
    return true;
}

void TFindFilesPage::PreviousSearches() {
    m_actions->KeepMissingRows = true;
    m_model->Clear();
    TFileDialogSpec spec;
    spec.Caption = QStringLiteral("Previous Searches");
    spec.Filter = QStringLiteral("Saved Search Results (*.cvq)");
    const QString path = m_dialogs.OpenFileName(spec);
    if (path.isEmpty()) return;
    OpenSavedList(path);
}

}  // namespace corvid

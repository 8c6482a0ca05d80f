#include "ui/request_panels.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/search_criteria.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/places.h"

namespace corvid {
namespace {

enum PlaceRole { KindRole = Qt::UserRole + 1, LocationRole };

// The place kinds; the member of the same name hides the type's own name.
using PlaceKind = enum TPlace::Kind;

QString N(const char* name) {
    return name ? QString::fromLatin1(name) : QString();
}

QPushButton* MakeHeader(const QString& caption, const char* name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    b->setStyleSheet(QStringLiteral("text-align:left; font-weight:bold; padding:3px;"));
    return b;
}

}  // namespace

QLabel* MakeLink(const QString& caption, const char* name) {
    auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()));
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setFocusPolicy(Qt::TabFocus);
    return l;
}

const TRequestPanelNames kFindFilesNames{{"suiPanel4", "suiPanel5", "suiPanel6"},
                                         {"suiPanel7", "SuiPanel8", "suiPanel9"},
                                         {"Label13", "Label15", "Label16"},
                                         "Filename",
                                         "Phrase",
                                         "Options",
                                         "RadioButton1",
                                         "RadioButton2",
                                         "Jsc",
                                         "ListViewizabrani",
                                         "Subfolders",
                                         "suiCheckBox5",
                                         "",
                                         {"Rbmov", "RbMus", "RbIm", "Rboff"},
                                         false};

const TRequestPanelNames kDuplicateNames{{"suiPanel4dup", "suiPanel5dup", "suiPanel6dup"},
                                         {"suiPanel18", "suiPanel19", "suiPanel17"},
                                         {"Label14", "Label17", "Label18"},
                                         "FilenameDup",
                                         "PhraseDup",
                                         "Label22",
                                         "RadioButton3",
                                         "RadioButton4",
                                         "JscDup",
                                         "ListViewizabranizadup",
                                         "SubfoldersDup",
                                         "suiCheckBox6",
                                         "Dup",
                                         {"Rbmovd", "RbMusd", "RbImd", "Rboffd"},
                                         true};

TRequestPanels::TRequestPanels(const TRequestPanelNames& names, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_names(names), m_dialogs(dialogs) {
    auto* leftLayout = new QVBoxLayout(this);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    const QString headerCaptions[] = {QStringLiteral("Name and Location"), QStringLiteral("Date"),
                                      QStringLiteral("Attributes and Size")};
    QWidget* panels[] = {BuildNamePanel(), BuildDatePanel(), BuildAttributesPanel()};
    for (std::size_t i = 0; i < 3; ++i) {
        m_headers[i] = MakeHeader(headerCaptions[i], m_names.Headers[i]);
        m_panels[i] = panels[i];
        connect(m_headers[i], &QPushButton::clicked, this, [this, i] { ShowPanel(static_cast<int>(i)); });
        leftLayout->addWidget(m_headers[i]);
        leftLayout->addWidget(m_panels[i], 1);
    }
    setFixedWidth(270);

    m_categoryBoxes = new QWidget(this);
    auto* row = new QHBoxLayout(m_categoryBoxes);
    row->setContentsMargins(0, 0, 0, 0);
    const QString captions[] = {QStringLiteral("Movies"), QStringLiteral("Music"), QStringLiteral("Images"),
                                QStringLiteral("Office Documents")};
    for (std::size_t i = 0; i < 4; ++i) {
        m_categories[i] = new QCheckBox(captions[i]);
        m_categories[i]->setObjectName(QLatin1String(m_names.Categories[i]));
        row->addWidget(m_categories[i]);
    }
}

void TRequestPanels::ReturnToIdle() {
    SuppressDuplicateMessage = true;
    if (SingleLocation()) m_selectedLocations = ChooserLocations();
    ShowPanel(0);
    SetHeadersEnabled(true);
    UnlockSearchInputs();
    SetButtons(QStringLiteral("Find"));
    SuppressDuplicateMessage = false;
}

void TRequestPanels::Reset() {
    m_fileName->setCurrentText(QString());
    m_phrase->clear();
    m_placeChooser->setCurrentIndex(0);
    m_subfolders->setChecked(true);
    m_wholeWord->setChecked(false);
    m_caseSensitive->setChecked(false);
    m_optionCount = m_excluded->isChecked() ? 1 : 0;
    m_discardAll->setEnabled(m_optionCount > 1);
    for (QCheckBox* b : m_dateBoxes) b->setChecked(false);
    for (QDateEdit* d : m_datePickers) d->setDate(QDate::currentDate());
    for (QTimeEdit* t : m_timePickers) t->setTime(QTime::currentTime());
    for (QCheckBox* a : m_attributes) a->setCheckState(Qt::Checked);
    if (m_names.DuplicatePage) m_attributes[3]->setCheckState(Qt::Unchecked);
    m_locationMode->setChecked(true);
    SwitchToOneLocation();
    ShowPanel(0);
    for (QLabel* l : m_saveLinks) l->hide();
}

void TRequestPanels::SetHeadersEnabled(bool enabled) {
    for (QPushButton* h : m_headers) h->setEnabled(enabled);
}

void TRequestPanels::SetFindButtonsEnabled(bool enabled) {
    for (QPushButton* b : m_findButtons) b->setEnabled(enabled);
}

void TRequestPanels::SetSaveLinksVisible(bool visible) {
    for (QLabel* l : m_saveLinks) l->setVisible(visible);
}

void TRequestPanels::SetLocationModesEnabled(bool enabled) {
    m_locationMode->setEnabled(enabled);
    m_specifyMode->setEnabled(enabled);
}

bool TRequestPanels::SingleLocation() const {
    return m_locationMode->isChecked();
}

QWidget* TRequestPanels::BuildNamePanel() {
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);

    m_nameGroup = new QGroupBox;
    auto* grid = new QVBoxLayout(m_nameGroup);
    auto* fileNameLabel = new QLabel(QStringLiteral("File &name:"));
    m_fileName = new QComboBox;
    m_fileName->setObjectName(N(m_names.FileName));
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
    options->setObjectName(N(m_names.Options));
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
    m_phrase->setObjectName(N(m_names.Phrase));
    phraseLabel->setBuddy(m_phrase);
    grid->addWidget(m_phrase);

    m_locationMode = new QRadioButton(QStringLiteral("&Location"));
    m_locationMode->setObjectName(N(m_names.LocationMode));
    m_placeChooser = new QComboBox;
    m_placeChooser->setObjectName(N(m_names.Chooser));
    m_specifyMode = new QRadioButton(QStringLiteral("S&pecify Locations"));
    m_specifyMode->setObjectName(N(m_names.SpecifyMode));
    m_locations = new QTreeWidget;
    m_locations->setObjectName(N(m_names.Locations));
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
        m_placeChooser->addItem(place.Caption);
        m_placeChooser->setItemData(m_placeChooser->count() - 1, static_cast<int>(place.Kind), KindRole);
        m_placeChooser->setItemData(m_placeChooser->count() - 1, place.Location, LocationRole);
    }
    connect(m_placeChooser, &QComboBox::activated, this, [this](int) { ApplyChosenPlace(); });
    connect(m_locationMode, &QRadioButton::clicked, this, &TRequestPanels::SwitchToOneLocation);
    connect(m_specifyMode, &QRadioButton::clicked, this, &TRequestPanels::SwitchToLocationList);
    grid->addWidget(m_locationMode);
    grid->addWidget(m_placeChooser);
    grid->addWidget(m_specifyMode);
    grid->addWidget(m_locations, 100);
    m_subfolders = new QCheckBox(QStringLiteral("Include s&ubfolders"));
    m_subfolders->setObjectName(N(m_names.Subfolders));
    grid->addWidget(m_subfolders);
    grid->addStretch(1);  // takes the room of the hidden location list in "Location" mode
    v->addWidget(m_nameGroup, 1);

    m_findButtons[0] = new QPushButton(QStringLiteral("Find"));
    m_findButtons[0]->setObjectName(N(m_names.FindButtons[0]));
    m_saveLinks[0] = MakeLink(QStringLiteral("Save Search"), m_names.SaveLinks[0]);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_saveLinks[0]);
    bottom->addStretch();
    bottom->addWidget(m_findButtons[0]);
    AddPleaseWait(bottom, 0);
    v->addLayout(bottom);
    return panel;
}

QWidget* TRequestPanels::BuildDatePanel() {
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);
    m_dateContents = new QWidget;
    auto* contents = new QVBoxLayout(m_dateContents);
    contents->setContentsMargins(0, 0, 0, 0);
    const QString groups[] = {QStringLiteral("Created"), QStringLiteral("Modified"),
                              QStringLiteral("Accesed")};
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
            check->setObjectName(QLatin1String(prefixes[g]) + QLatin1String(suffixes[k]) + N(m_names.Suffix));
            m_dateBoxes[static_cast<std::size_t>(g * 4 + k)] = check;
            QWidget* picker;
            const QString which =
                QLatin1String(pickerNames[g]) + (k < 2 ? QLatin1String("Before") : QLatin1String("After"));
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
            picker->setObjectName(picker->objectName() + N(m_names.Suffix));
            picker->setEnabled(false);
            connect(check, &QCheckBox::toggled, picker, &QWidget::setEnabled);
            grid->addWidget(check, k, 0);
            grid->addWidget(picker, k, 1);
        }
        contents->addWidget(box);
    }
    v->addWidget(m_dateContents, 1);
    m_findButtons[1] = new QPushButton(QStringLiteral("Find"));
    m_findButtons[1]->setObjectName(N(m_names.FindButtons[1]));
    m_saveLinks[1] = MakeLink(QStringLiteral("Save Search"), m_names.SaveLinks[1]);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_saveLinks[1]);
    bottom->addStretch();
    bottom->addWidget(m_findButtons[1]);
    AddPleaseWait(bottom, 1);
    v->addLayout(bottom);
    return panel;
}

QWidget* TRequestPanels::BuildAttributesPanel() {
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
    const QStringList shown = {QStringLiteral("Archive"),   QStringLiteral("Readonly"),
                               QStringLiteral("Hidden"),    QStringLiteral("System"),
                               QStringLiteral("Directory"), QStringLiteral("Compressed")};
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const QString name =
            QString::fromLatin1(properties[i].Name.data(), static_cast<qsizetype>(properties[i].Name.size()));
        auto* box = new QCheckBox(name, group);
        QString objectName = name;
        if (m_names.DuplicatePage && name == QLatin1String("Readonly"))
            objectName = QStringLiteral("ReadOnly");
        box->setObjectName(objectName + N(m_names.Suffix));
        box->setTristate(true);
        m_attributes[i] = box;
        int at = static_cast<int>(shown.indexOf(name));
        if (at >= 0)
            grid->addWidget(box, at / 2, at % 2);
        else
            box->hide();
    }
    contents->addWidget(group);
    if (m_names.DuplicatePage)
        m_attributes[3]->setEnabled(false);  // never folders: only files can be identical
    m_ignoreJunctions = new QCheckBox(QStringLiteral("Ignore &Junctions"));
    m_ignoreJunctions->setObjectName(N(m_names.IgnoreJunctions));
    m_ignoreJunctions->setChecked(true);
    contents->addWidget(m_ignoreJunctions);

    auto* sizeBox = new QGroupBox(QStringLiteral("Size"));
    auto* sizeGrid = new QGridLayout(sizeBox);
    auto makeUnit = [](const QString& name) {
        auto* c = new QComboBox;
        c->setObjectName(name);
        c->addItems(
            {QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
        c->setCurrentIndex(suKB);
        return c;
    };
    m_sizeMin = new QSpinBox;
    m_sizeMin->setObjectName(QStringLiteral("SizeMin") + N(m_names.Suffix));
    m_sizeMin->setRange(0, 32767);
    m_sizeMinUnit = makeUnit(QStringLiteral("SizeMinUnit") + N(m_names.Suffix));
    m_sizeMax = new QSpinBox;
    m_sizeMax->setObjectName(QStringLiteral("SizeMax") + N(m_names.Suffix));
    m_sizeMax->setRange(0, 32767);
    m_sizeMaxUnit = makeUnit(QStringLiteral("SizeMaxUnit") + N(m_names.Suffix));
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
    m_findButtons[2]->setObjectName(N(m_names.FindButtons[2]));
    m_saveLinks[2] = MakeLink(QStringLiteral("Save Search"), m_names.SaveLinks[2]);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_saveLinks[2]);
    bottom->addStretch();
    bottom->addWidget(m_findButtons[2]);
    AddPleaseWait(bottom, 2);
    v->addLayout(bottom);
    for (QPushButton* b : m_findButtons)
        connect(b, &QPushButton::clicked, this, &TRequestPanels::findClicked);
    for (QLabel* l : m_saveLinks) connect(l, &QLabel::linkActivated, this, &TRequestPanels::saveClicked);
    return panel;
}

TFindRequest TRequestPanels::Request() const {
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

void TRequestPanels::ShowPanel(int index) {
    for (int i = 0; i < 3; ++i) m_panels[i]->setVisible(i == index);
}

void TRequestPanels::FillHistory(const QStringList& entries) {
    const QString text = m_fileName->currentText();
    m_fileName->clear();
    for (const QString& e : entries)
        if (!e.trimmed().isEmpty()) m_fileName->addItem(e);
    m_fileName->setCurrentText(text);
}

void TRequestPanels::SetLocation(const QString& folder) {
    int at = m_placeChooser->findData(folder, LocationRole);
    if (at < 0) {
        m_placeChooser->insertItem(0, folder);
        m_placeChooser->setItemData(0, static_cast<int>(PlaceKind::Folder), KindRole);
        m_placeChooser->setItemData(0, folder, LocationRole);
        at = 0;
    }
    m_placeChooser->setCurrentIndex(at);
    ApplyChosenPlace();
}

void TRequestPanels::SwitchToOneLocation() {
    m_locations->clear();
    m_locations->hide();
    m_fileName->setCurrentText(QString());
    m_phrase->clear();
    m_placeChooser->setCurrentIndex(0);
    m_selectedLocations = ChooserLocations();
}

void TRequestPanels::SwitchToLocationList() {
    m_selectedLocations.clear();
    m_locations->clear();
    m_locations->show();
    emit resultsCleared();
}

bool TRequestPanels::IsNewLocation(const QString& entry) {
    if (!m_selectedLocations.contains(entry)) return true;
    if (!SuppressDuplicateMessage)
        m_dialogs.Inform(QStringLiteral("Selected Location is Already in the Search List."));
    return false;
}

void TRequestPanels::AddLocationRow(const QString& caption, const QString& pathToLocation,
                                    const QString& entry) {
    if (!IsNewLocation(entry)) return;
    m_selectedLocations << entry;
    auto* item = new QTreeWidgetItem(m_locations, {caption, pathToLocation});
    m_locations->addTopLevelItem(item);
}

void TRequestPanels::ApplyChosenPlace() {
    const int index = m_placeChooser->currentIndex();
    if (index < 0) return;
    const auto kind = static_cast<PlaceKind>(m_placeChooser->itemData(index, KindRole).toInt());
    const QString location = m_placeChooser->itemData(index, LocationRole).toString();
    const QString caption = m_placeChooser->itemText(index);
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
                AddLocationRow(info.fileName().isEmpty() ? f : info.fileName(), info.absolutePath(),
                               f + QLatin1Char(';'));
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
            const QString folder =
                m_dialogs.ExistingFolder(QStringLiteral("Browse for Folder"), NetworkFolder());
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
                emit resultsCleared();
                QString trimmed = location.endsWith(QLatin1Char('/')) && location.size() > 1
                                      ? location.chopped(1)
                                      : location;
                QFileInfo info(trimmed);
                QString name = info.fileName().isEmpty() ? trimmed : info.fileName();
                QString rest = info.fileName().isEmpty() ? QString() : info.absolutePath();
                AddLocationRow(name, rest, location + QLatin1Char(';'));
            }
            return;
        }
    }
}

QStringList TRequestPanels::ChooserLocations() const {
    if (m_placeChooser->currentIndex() < 0) return {};
    switch (static_cast<PlaceKind>(m_placeChooser->currentData(KindRole).toInt())) {
        case PlaceKind::Computer:
            return {AllDrivesText()};
        case PlaceKind::LocalHardDrives:
            return {FixedDrivesText()};
        case PlaceKind::RecycleBin:
            return {TrashFilesFolder()};
        case PlaceKind::Folder:
        case PlaceKind::Mount:
            return {m_placeChooser->currentData(LocationRole).toString()};
        case PlaceKind::Network:
        case PlaceKind::Browse:
            break;  // a folder chosen there became a chooser entry of its own
    }
    return {};
}

void TRequestPanels::ToggleOption(QAction* action) {
    m_optionCount += action->isChecked() ? 1 : -1;
    m_discardAll->setEnabled(m_optionCount > 1);
}

void TRequestPanels::LockSearchInputs() {
    m_optionsGroup->setEnabled(false);
    m_dateContents->setEnabled(false);
    m_attributeContents->setEnabled(false);
}

void TRequestPanels::UnlockSearchInputs() {
    m_optionsGroup->setEnabled(true);
    m_dateContents->setEnabled(true);
    m_attributeContents->setEnabled(true);
    m_nameGroup->setEnabled(true);
}

void TRequestPanels::SetButtons(const QString& caption) {
    for (QPushButton* b : m_findButtons) {
        b->setText(caption);
        b->setEnabled(true);
    }
}

}  // namespace corvid

namespace corvid {

void TRequestPanels::AddPleaseWait(QBoxLayout* layout, int index) {
    if (!m_names.DuplicatePage) return;
    static const char* const kNames[] = {"Label23", "Label24", "Label25"};
    auto* label = new QLabel(QStringLiteral("Please Wait"));
    label->setObjectName(QLatin1String(kNames[index]));
    label->hide();
    m_pleaseWait[static_cast<std::size_t>(index)] = label;
    layout->addWidget(label);
}

void TRequestPanels::ShowPleaseWait(bool show) {
    for (std::size_t i = 0; i < 3; ++i) {
        m_findButtons[i]->setVisible(!show);
        if (m_pleaseWait[i]) {
            QFont f = m_pleaseWait[i]->font();
            f.setPointSize(show ? 14 : 8);
            m_pleaseWait[i]->setFont(f);
            m_pleaseWait[i]->setStyleSheet(QStringLiteral("color: navy;"));
            m_pleaseWait[i]->setVisible(show);
        }
    }
}

bool TRequestPanels::IgnoreJunctions() const {
    return m_ignoreJunctions->isChecked();
}

QString TRequestPanels::FileNameText() const {
    return m_fileName->currentText();
}

}  // namespace corvid

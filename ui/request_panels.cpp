/*
 * Builds a column of search inputs in three sections, of which ShowPanel leaves one open, and
 * turns what the user entered into a TFindRequest. One class serves both the file search and the
 * duplicate search: a TRequestPanelNames table supplies the object names and a flag for the few
 * differences. The constructor only creates the controls; Reset then gives them their starting
 * values and opens the first section, so it belongs before first use. Find and Save clicks leave
 * as signals, and the owner answers by calling Request and by switching the panels with
 * LockSearchInputs, SetSearching and ReturnToIdle. Date boxes, date pickers and attribute boxes
 * sit in flat arrays whose index order the building code and Request must share.
 */
#include "ui/request_panels.h"

#include <QAction>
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
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "engine/search_criteria.h"
#include "platform/desktop/dialogs.h"

namespace corvid {
namespace {

// Object names come from the tables as plain C strings; a null entry becomes an empty QString, so
// optional names can be left unset.
QString N(const char* name) {
    return name ? QString::fromLatin1(name) : QString();
}

// The button is made without a parent; adding it to the accordion layout hands it to the panel,
// which then deletes it.
QPushButton* MakeHeader(const QString& caption, const char* name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    b->setStyleSheet(QStringLiteral("text-align:left; font-weight:bold; padding:3px;"));
    return b;
}

// The greyed third state of an attribute box means "ignore"; nothing on screen says so, so the
// tooltip and the name a screen reader speaks give the state in words.
void DescribeAttributeState(QCheckBox* box, const QString& name) {
    const QString state = box->checkState() == Qt::Checked     ? QStringLiteral("must be set")
                          : box->checkState() == Qt::Unchecked ? QStringLiteral("must be clear")
                                                               : QStringLiteral("ignored");
    box->setToolTip(name + QStringLiteral(": ") + state);
    box->setAccessibleName(name + QStringLiteral(": ") + state);
}

}  // namespace

// The caption is escaped because the label shows rich text: an "&" or "<" in it would otherwise be
// read as markup. The "#" target leads nowhere; it only makes the text a link, so that a click
// emits linkActivated for the caller to connect.
QLabel* MakeLink(const QString& caption, const char* name) {
    auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()));
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Has to follow setTextInteractionFlags, which sets a focus policy of its own for keyboard
    // links. With Qt::TabFocus the link is reached by Tab, but a mouse click does not take the
    // focus from the input being edited.
    l->setFocusPolicy(Qt::TabFocus);
    return l;
}

// Object names for the file search page. Entries in an array go by section: index 0 is Name and
// Location, 1 is Date, 2 is Attributes and Size. PleaseWait can stay empty because BuildButtonRow
// reads it only when DuplicatePage is set.
const TRequestPanelNames kFindFilesNames{
    .Headers = {"suiPanel4", "suiPanel5", "suiPanel6"},
    .FindButtons = {"suiPanel7", "SuiPanel8", "suiPanel9"},
    .SaveLinks = {"Label13", "Label15", "Label16"},
    .FileName = "Filename",
    .Phrase = "Phrase",
    .Options = "Options",
    .Locations = {.OneLocation = "RadioButton1",
                  .LocationList = "RadioButton2",
                  .Chooser = "Jsc",
                  .Locations = "ListViewizabrani"},
    .Subfolders = "Subfolders",
    .IgnoreJunctions = "suiCheckBox5",
    .Suffix = "",
    .Categories = {"Rbmov", "RbMus", "RbIm", "Rboff"},
    .DuplicatePage = false,
    .PleaseWait = {},
};

// The same controls on the duplicates page, under names of their own so that a lookup by object
// name can tell the two pages apart. DuplicatePage also adds the "Please Wait" labels and keeps
// the attribute box at index 3 disabled and unticked.
const TRequestPanelNames kDuplicateNames{
    .Headers = {"suiPanel4dup", "suiPanel5dup", "suiPanel6dup"},
    .FindButtons = {"suiPanel18", "suiPanel19", "suiPanel17"},
    .SaveLinks = {"Label14", "Label17", "Label18"},
    .FileName = "FilenameDup",
    .Phrase = "PhraseDup",
    .Options = "Label22",
    .Locations = {.OneLocation = "RadioButton3",
                  .LocationList = "RadioButton4",
                  .Chooser = "JscDup",
                  .Locations = "ListViewizabranizadup"},
    .Subfolders = "SubfoldersDup",
    .IgnoreJunctions = "suiCheckBox6",
    .Suffix = "Dup",
    .Categories = {"Rbmovd", "RbMusd", "RbImd", "Rboffd"},
    .DuplicatePage = true,
    .PleaseWait = {"Label23", "Label24", "Label25"},
};

// Builds all three sections before wiring them: BuildNamePanel creates m_locationPicker, which the
// modeChanged connection below needs. No section is hidden here; that happens at the first
// ShowPanel, which Reset and ReturnToIdle both call.
TRequestPanels::TRequestPanels(const TRequestPanelNames& names, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_names(names), m_dialogs(dialogs) {
    auto* leftLayout = new QVBoxLayout(this);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    const QString headerCaptions[] = {QStringLiteral("Name and Location"), QStringLiteral("Date"),
                                      QStringLiteral("Attributes and Size")};
    QWidget* panels[] = {BuildNamePanel(), BuildDatePanel(), BuildAttributesPanel()};
    // An accordion: the open section takes the height it needs and the headers of the others follow
    // it; the room left stays below, unless the list of "Specify Locations" can use it.
    int width = 270;
    // Each header opens its own section and ShowPanel hides the other two. Clicking the header of
    // the open section leaves it open, so the column never collapses completely through the
    // headers.
    for (std::size_t i = 0; i < 3; ++i) {
        m_headers[i] = MakeHeader(headerCaptions[i], m_names.Headers[i]);
        m_panels[i] = panels[i];
        connect(m_headers[i], &QPushButton::clicked, this, [this, i] { ShowPanel(static_cast<int>(i)); });
        leftLayout->addWidget(m_headers[i]);
        leftLayout->addWidget(m_panels[i]);
        // The column is as wide as its widest section, and at least 270 pixels. If the sections
        // ask for 250, 310 and 280, the width is fixed at 310, so opening another section does not
        // shift the layout around it.
        width = std::max(width, m_panels[i]->minimumSizeHint().width());
    }
    // This stretch must remain the last item of the layout: FitOpenSection finds it as count() -
    // 1, so a widget appended after it would get the stretch instead.
    leftLayout->addStretch(1);
    m_accordion = leftLayout;
    connect(m_locationPicker, &TLocationPicker::modeChanged, this, &TRequestPanels::FitOpenSection);
    setFixedWidth(width);

    // The category row is a child of this widget but is not added to the accordion, so it has no
    // place among the sections. Request reads its boxes by index: 0 movies, 1 music, 2 images, 3
    // office documents.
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

// Puts the panels back after a search. The location picker is restored first, because ShowPanel
// sizes the first section by the picker's current mode. SetSearching(false) turns the buttons back
// to "Find" and enables them.
void TRequestPanels::ReturnToIdle() {
    m_locationPicker->RestoreAfterSearch();
    ShowPanel(0);
    SetHeadersEnabled(true);
    UnlockSearchInputs();
    SetSearching(false);
}

// Sets the starting values for a new search. Unticking a date box also disables its picker,
// through the toggled connection made in BuildDatePanel.
void TRequestPanels::Reset() {
    m_fileName->setCurrentText(QString());
    m_phrase->clear();
    m_subfolders->setChecked(true);
    m_wholeWord->setChecked(false);
    m_caseSensitive->setChecked(false);
    // setChecked does not emit triggered, so ToggleOption has not run for the two options cleared
    // above and the count is set by hand. Excluded keeps its state through a reset: if it is
    // ticked the count restarts at 1, otherwise at 0.
    m_optionCount = m_excluded->isChecked() ? 1 : 0;
    m_discardAll->setEnabled(m_optionCount > 1);
    for (QCheckBox* b : m_dateBoxes) b->setChecked(false);
    for (QDateEdit* d : m_datePickers) d->setDate(QDate::currentDate());
    for (QTimeEdit* t : m_timePickers) t->setTime(QTime::currentTime());
    for (QCheckBox* a : m_attributes) a->setCheckState(Qt::Checked);
    // Comes after the loop that ticks every attribute. On the duplicates page this box is
    // disabled, so the user could not untick it again.
    if (m_names.DuplicatePage) m_attributes[3]->setCheckState(Qt::Unchecked);
    m_locationPicker->Reset();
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

// The group box holds the inputs and the button row sits beside it in the outer layout, so
// disabling the inputs does not disable the Find button.
QWidget* TRequestPanels::BuildNamePanel() {
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);

    m_nameGroup = new QGroupBox;
    auto* grid = new QVBoxLayout(m_nameGroup);
    // Tight enough for the list of "Specify Locations" to show rows in the smallest window.
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(3);
    auto* fileNameLabel = new QLabel(QStringLiteral("File &name:"));
    m_fileName = new QComboBox;
    m_fileName->setObjectName(N(m_names.FileName));
    m_fileName->setEditable(true);
    // Pressing Enter does not add the typed text to the list; its entries come from FillHistory
    // alone.
    m_fileName->setInsertPolicy(QComboBox::NoInsert);
    // A long history entry must not widen the panel.
    m_fileName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_fileName->setMinimumContentsLength(12);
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
        // Connected to triggered rather than toggled, so only the user's choice reaches
        // ToggleOption. Code that calls setChecked, as "Discard all" and Reset do, has to correct
        // m_optionCount itself.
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

    m_locationPicker = new TLocationPicker(m_names.Locations, m_dialogs);
    // Choosing a single location starts afresh: the file name and the phrase typed so far are
    // cleared.
    connect(m_locationPicker, &TLocationPicker::oneLocationChosen, this, [this] {
        m_fileName->setCurrentText(QString());
        m_phrase->clear();
    });
    connect(m_locationPicker, &TLocationPicker::resultsCleared, this, &TRequestPanels::resultsCleared);
    grid->addWidget(m_locationPicker, 100);
    m_subfolders = new QCheckBox(QStringLiteral("Include s&ubfolders"));
    m_subfolders->setObjectName(N(m_names.Subfolders));
    grid->addWidget(m_subfolders);
    grid->addStretch(1);  // takes the room of the hidden location list in "Location" mode
    v->addWidget(m_nameGroup, 1);
    v->addLayout(BuildButtonRow(0));
    return panel;
}

// Makes three groups of two bounds, each bound with a date and a time that are switched on
// separately. The contents get a widget of their own so that LockSearchInputs can disable them
// while the button row below stays usable as "Stop".
QWidget* TRequestPanels::BuildDatePanel() {
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);
    m_dateContents = new QWidget;
    auto* contents = new QVBoxLayout(m_dateContents);
    contents->setContentsMargins(0, 0, 0, 0);
    contents->setSpacing(2);
    const QString groups[] = {QStringLiteral("Created"), QStringLiteral("Modified"),
                              QStringLiteral("Accesed")};
    const char* prefixes[] = {"C", "M", "A"};
    const char* pickerNames[] = {"Created", "Modified", "Accessed"};
    // Boxes per group: Before Date, Before Time, After Date, After Time.
    const QString captions[] = {QStringLiteral("Before Date:"), QStringLiteral("Before Time:"),
                                QStringLiteral("After Date:"), QStringLiteral("After Time:")};
    const char* suffixes[] = {"BD", "BT", "AD", "AT"};
    for (int g = 0; g < 3; ++g) {
        // Twelve rows of box and picker do not fit the smallest window: each bound is one row of
        // "Before:" or "After:", a box with its date picker and a box with its time picker. The boxes
        // keep their captions as accessible names and tooltips.
        auto* box = new QGroupBox(groups[g]);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(6, 2, 6, 4);
        grid->setVerticalSpacing(2);
        grid->setHorizontalSpacing(4);
        for (int after = 0; after < 2; ++after) {
            grid->addWidget(new QLabel(after ? QStringLiteral("After:") : QStringLiteral("Before:")), after,
                            0);
            for (int time = 0; time < 2; ++time) {
                // Boxes are stored four to a group and pickers two to a group. For Modified,
                // After, Date: g = 1, after = 1, time = 0, so k = 2, the box goes to index 6 under
                // a name starting "MAD", and its picker goes to m_datePickers[3]. Request repeats
                // this arithmetic, so both must change together.
                const int k = after * 2 + time;
                const int boundIndex = g * 2 + after;  // CreatedBefore, CreatedAfter, ...
                auto* check = new QCheckBox;
                check->setObjectName(QLatin1String(prefixes[g]) + QLatin1String(suffixes[k]) +
                                     N(m_names.Suffix));
                check->setAccessibleName(groups[g] + QLatin1Char(' ') + captions[k]);
                check->setToolTip(captions[k]);
                m_dateBoxes[static_cast<std::size_t>(g * 4 + k)] = check;
                QWidget* picker;
                const QString which = QLatin1String(pickerNames[g]) +
                                      (after ? QLatin1String("After") : QLatin1String("Before"));
                if (time == 0) {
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
                // The suffix is added here once for both kinds of picker, after each branch has
                // set the base name, such as "ModifiedAfterDate".
                picker->setObjectName(picker->objectName() + N(m_names.Suffix));
                // chopped(1) drops the colon of the caption, so a screen reader gets "Modified
                // After Date".
                picker->setAccessibleName(groups[g] + QLatin1Char(' ') + captions[k].chopped(1));
                // Matches the box, which starts unticked. From then on the toggled signal keeps
                // the picker enabled exactly while its box is ticked.
                picker->setEnabled(false);
                connect(check, &QCheckBox::toggled, picker, &QWidget::setEnabled);
                grid->addWidget(check, after, 1 + time * 2);
                grid->addWidget(picker, after, 2 + time * 2);
            }
        }
        grid->setColumnStretch(2, 1);
        grid->setColumnStretch(4, 1);
        contents->addWidget(box);
    }
    v->addWidget(m_dateContents);
    v->addLayout(BuildButtonRow(1));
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
    // A box is stored at the index of its property in AttributeProperties(), and Request hands the
    // states on by the same index, so m_attributes must have room for every property. The boxes
    // that are not shown are kept as well, since their state is part of the request.
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const QString name =
            QString::fromLatin1(properties[i].Name.data(), static_cast<qsizetype>(properties[i].Name.size()));
        // The parent is given here because a box that is not shown never enters the grid, which
        // would otherwise set its owner.
        auto* box = new QCheckBox(name, group);
        QString objectName = name;
        if (m_names.DuplicatePage && name == QLatin1String("Readonly"))
            objectName = QStringLiteral("ReadOnly");
        box->setObjectName(objectName + N(m_names.Suffix));
        box->setTristate(true);
        connect(box, &QCheckBox::stateChanged, this, [box, name] { DescribeAttributeState(box, name); });
        // stateChanged fires only on a change, so the first description has to be set directly.
        DescribeAttributeState(box, name);
        m_attributes[i] = box;
        // The position in `shown` gives the cell, two boxes to a row: Hidden is at 2 and lands in
        // row 1, column 0; Compressed is at 5 and lands in row 2, column 1. An attribute missing
        // from the list gives -1 and is hidden.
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
    // The items must stand in the order of TSizeUnit: suKB is used here as an index, and Request
    // casts the current index back to the enum.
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
    v->addWidget(m_attributeContents);
    v->addLayout(BuildButtonRow(2));
    return panel;
}

// Takes a snapshot of the controls without checking or changing anything. Dates and times are
// copied even when their boxes are unticked, so a reader must look at DateOn and TimeOn before
// using them. Sizes go out as the number and its unit, not as bytes.
TFindRequest TRequestPanels::Request() const {
    TFindRequest r;
    r.FileName = m_fileName->currentText();
    r.Phrase = m_phrase->text();
    r.WholeWord = m_wholeWord->isChecked();
    r.CaseSensitive = m_caseSensitive->isChecked();
    r.Excluded = m_excluded->isChecked();
    r.SelectedLocations = m_locationPicker->SelectedLocations();
    r.Subfolders = m_subfolders->isChecked();
    for (std::size_t b = 0; b < 6; ++b) {
        TDateBound& bound = r.Dates[b];
        // Boxes run per group: Before Date, Before Time, After Date, After Time.
        const std::size_t group = b / 2, after = b % 2;
        // The bounds run Created before, Created after, Modified before and so on. For b = 3,
        // group = 1 and after = 1, which gives boxes 6 and 7 and the pickers at index 3: Modified,
        // after.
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

// m_openPanel must be set before FitOpenSection runs, which decides by it who gets the spare
// height.
void TRequestPanels::ShowPanel(int index) {
    m_openPanel = index;
    for (int i = 0; i < 3; ++i) m_panels[i]->setVisible(i == index);
    FitOpenSection();
}

// Spare height goes either to the first section or to the stretch at the bottom, never to both.
// The section gets it only while it is open and the picker shows its list; in any other case the
// stretch takes it and the headers stay together at the top. Runs on each change of section and of
// the picker's mode.
void TRequestPanels::FitOpenSection() {
    const bool listGrows = m_openPanel == 0 && !m_locationPicker->OneLocation();
    m_accordion->setStretchFactor(m_panels[0], listGrows ? 1 : 0);
    m_accordion->setStretch(m_accordion->count() - 1, listGrows ? 0 : 1);
}

// Clearing the box and adding a first item both change the text of an editable combo box, so what
// the user has typed is saved first and put back last. Blank entries are skipped; the others are
// added untrimmed.
void TRequestPanels::FillHistory(const QStringList& entries) {
    const QString text = m_fileName->currentText();
    m_fileName->clear();
    for (const QString& e : entries)
        if (!e.trimmed().isEmpty()) m_fileName->addItem(e);
    m_fileName->setCurrentText(text);
}

// The action already has its new state when triggered arrives. "Discard all" needs at least two
// ticked options: ticking Whole Word makes the count 1 and leaves it disabled, ticking Case
// Sensitive as well makes it 2 and enables it.
void TRequestPanels::ToggleOption(QAction* action) {
    m_optionCount += action->isChecked() ? 1 : -1;
    m_discardAll->setEnabled(m_optionCount > 1);
}

// Disables the containers instead of the single controls, so each date picker keeps its own
// enabled state for when the container is enabled again. The file name, the phrase and the Find
// buttons are outside these containers.
void TRequestPanels::LockSearchInputs() {
    m_optionsGroup->setEnabled(false);
    m_dateContents->setEnabled(false);
    m_attributeContents->setEnabled(false);
}

void TRequestPanels::UnlockSearchInputs() {
    m_optionsGroup->setEnabled(true);
    m_dateContents->setEnabled(true);
    m_attributeContents->setEnabled(true);
    // LockSearchInputs does not touch the name group; enabling it here makes the first section
    // usable even if it was disabled elsewhere.
    m_nameGroup->setEnabled(true);
}

// The same buttons start and stop a search, and both clicks emit findClicked, so the receiver has
// to know whether a search is running. Enabling the buttons here undoes an earlier
// SetFindButtonsEnabled(false).
void TRequestPanels::SetSearching(bool searching) {
    for (QPushButton* b : m_findButtons) {
        b->setText(searching ? QStringLiteral("Stop") : QStringLiteral("Find"));
        b->setEnabled(true);
    }
    m_locationPicker->SetSearching(searching);
}

// Every section has its own row, as only one section is visible at a time. The three rows emit the
// same two signals, so it does not matter to the receiver which section was open.
QLayout* TRequestPanels::BuildButtonRow(int index) {
    const auto i = static_cast<std::size_t>(index);
    m_findButtons[i] = new QPushButton(QStringLiteral("Find"));
    m_findButtons[i]->setObjectName(N(m_names.FindButtons[i]));
    connect(m_findButtons[i], &QPushButton::clicked, this, &TRequestPanels::findClicked);
    m_saveLinks[i] = MakeLink(QStringLiteral("Save Search"), m_names.SaveLinks[i]);
    connect(m_saveLinks[i], &QLabel::linkActivated, this, &TRequestPanels::saveClicked);
    auto* row = new QHBoxLayout;
    row->addWidget(m_saveLinks[i]);
    row->addStretch();
    row->addWidget(m_findButtons[i]);
    if (m_names.DuplicatePage) {
        m_pleaseWait[i] = new QLabel(QStringLiteral("Please Wait"));
        m_pleaseWait[i]->setObjectName(QLatin1String(m_names.PleaseWait[i]));
        m_pleaseWait[i]->hide();
        row->addWidget(m_pleaseWait[i]);
    }
    return row;
}

// The label takes the place of the Find button in all three rows, so the notice is there whichever
// section is open. The labels are created only for the duplicates page, hence the test for null.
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

// Request does not carry this setting, so a caller that needs it has to ask for it separately.
bool TRequestPanels::IgnoreJunctions() const {
    return m_ignoreJunctions->isChecked();
}

void TRequestPanels::FocusFileName() {
    m_fileName->setFocus();
}

}  // namespace corvid

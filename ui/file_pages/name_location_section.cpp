/*
 * Builds the panel section for file name, contained text, its options, locations and subfolders,
 * and turns the inputs into a request or a readable summary. The controls themselves hold the
 * state; the one value kept beside them is m_optionCount, the number of ticked options, which
 * governs "Discard all". Code that ticks or clears an option has to bring that count up to date
 * itself.
 */
#include "ui/file_pages/name_location_section.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "findpage/find_request.h"
#include "ui/common/editable_combo.h"
#include "ui/common/location_picker.h"

namespace corvid {

TNameLocationSection::TNameLocationSection(const names::TNameSectionNames& names, Dialogs& dialogs,
                                           QWidget* parent)
    : TRequestSection(parent) {
    // The list of "Specify Locations" takes the room the panel has.
    QSizePolicy grows = sizePolicy();
    grows.setVerticalStretch(1);
    setSizePolicy(grows);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_group = new QGroupBox;
    outer->addWidget(m_group);

    auto* grid = new QVBoxLayout(m_group);
    // Tight enough for the list of "Specify Locations" to show rows in the smallest window.
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(3);
    auto* fileNameLabel = new QLabel(QStringLiteral("File &name:"));
    m_fileName = MakeEditableCombo(names.FileName);
    fileNameLabel->setBuddy(m_fileName);
    grid->addWidget(fileNameLabel);
    grid->addWidget(m_fileName);

    auto* phraseRow = new QHBoxLayout;
    auto* phraseLabel = new QLabel(QStringLiteral("Containing &Text:"));
    // Creates m_options, so it has to come before the row takes that widget in.
    BuildOptionsMenu(names.Options);
    phraseRow->addWidget(phraseLabel);
    phraseRow->addStretch();
    phraseRow->addWidget(m_options);
    grid->addLayout(phraseRow);
    m_phrase = new QLineEdit;
    m_phrase->setObjectName(QLatin1String(names.Phrase));
    phraseLabel->setBuddy(m_phrase);
    grid->addWidget(m_phrase);

    m_locationPicker = new TLocationPicker(names.Locations, dialogs);
    // Only the name and the text are emptied; the options and the subfolders tick stay as they
    // are.
    connect(m_locationPicker, &TLocationPicker::oneLocationChosen, this, [this] {
        m_fileName->setCurrentText(QString());
        m_phrase->clear();
    });
    connect(m_locationPicker, &TLocationPicker::resultsCleared, this, &TNameLocationSection::resultsCleared);
    // Stretch 100 against the 1 of the spacer at the end gives a growing picker nearly all the
    // spare height.
    grid->addWidget(m_locationPicker, 100);
    m_subfolders = new QCheckBox(QStringLiteral("Include s&ubfolders"));
    m_subfolders->setObjectName(QLatin1String(names.Subfolders));
    grid->addWidget(m_subfolders);
    grid->addStretch(1);  // takes the room of the hidden location list in "Location" mode
}

void TNameLocationSection::BuildOptionsMenu(const char* name) {
    m_options = new QWidget;
    auto* optionsLayout = new QHBoxLayout(m_options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    auto* options = new QPushButton(QStringLiteral("Options"));
    options->setObjectName(QLatin1String(name));
    options->setFlat(true);
    auto* menu = new QMenu(options);
    m_wholeWord = menu->addAction(QStringLiteral("Whole Word"));
    m_caseSensitive = menu->addAction(QStringLiteral("Case Sensitive"));
    m_excluded = menu->addAction(QStringLiteral("Excluded"));
    for (QAction* a : {m_wholeWord, m_caseSensitive, m_excluded}) {
        a->setCheckable(true);
        // triggered comes from the user's choice and not from setChecked. "Discard all" and Reset
        // can therefore clear ticks without running ToggleOption, and set the count on their own.
        connect(a, &QAction::triggered, this, [this, a] { ToggleOption(a); });
    }
    menu->addSeparator();
    m_discardAll = menu->addAction(QStringLiteral("Discard all"));
    m_discardAll->setEnabled(false);
    connect(m_discardAll, &QAction::triggered, this, [this] {
        for (QAction* a : {m_wholeWord, m_caseSensitive, m_excluded}) a->setChecked(false);
        m_optionCount = 0;
        m_discardAll->setEnabled(false);
    });
    options->setMenu(menu);
    optionsLayout->addWidget(options);
}

void TNameLocationSection::ToggleOption(QAction* action) {
    // The action already holds its new state when triggered arrives, so a tick adds one and an
    // untick takes one away. "Discard all" needs two: Whole Word alone gives 1 and leaves it grey,
    // Case Sensitive as well gives 2 and enables it.
    m_optionCount += action->isChecked() ? 1 : -1;
    m_discardAll->setEnabled(m_optionCount > 1);
}

void TNameLocationSection::Fill(TFindRequest& request) const {
    // Name and phrase go out as typed, with no trimming, whereas FilterSummary trims the name.
    request.FileName = m_fileName->currentText();
    request.Phrase = m_phrase->text();
    request.WholeWord = m_wholeWord->isChecked();
    request.CaseSensitive = m_caseSensitive->isChecked();
    request.Excluded = m_excluded->isChecked();
    request.SelectedLocations = m_locationPicker->SelectedLocations();
    request.Subfolders = m_subfolders->isChecked();
}

// The subfolders tick is set here and not in the constructor, which leaves the box unticked.
void TNameLocationSection::Reset() {
    m_fileName->setCurrentText(QString());
    m_phrase->clear();
    m_subfolders->setChecked(true);
    m_wholeWord->setChecked(false);
    m_caseSensitive->setChecked(false);
    // "Excluded" keeps its tick, and counts towards "Discard all".
    m_optionCount = m_excluded->isChecked() ? 1 : 0;
    m_discardAll->setEnabled(m_optionCount > 1);
    m_locationPicker->Reset();
}

// Locking greys the Options button alone, so the name, text and location inputs can still be
// edited. Unlocking also enables the whole group, whatever had disabled it.
void TNameLocationSection::SetInputsLocked(bool locked) {
    m_options->setEnabled(!locked);
    if (!locked) m_group->setEnabled(true);
}

// Name "a.txt", text "cat", Case Sensitive ticked and subfolders unticked give: named "a.txt",
// containing "cat" (case sensitive), without subfolders. The options are mentioned only along with
// a text, as they qualify it; with no filter set the result is empty.
QString TNameLocationSection::FilterSummary() const {
    QStringList parts;
    if (const QString name = m_fileName->currentText().trimmed(); !name.isEmpty())
        parts << QStringLiteral("named \"%1\"").arg(name);
    if (const QString phrase = m_phrase->text(); !phrase.isEmpty()) {
        QStringList options;
        if (m_wholeWord->isChecked()) options << QStringLiteral("whole word");
        if (m_caseSensitive->isChecked()) options << QStringLiteral("case sensitive");
        QString text = (m_excluded->isChecked() ? QStringLiteral("not containing \"%1\"")
                                                : QStringLiteral("containing \"%1\""))
                           .arg(phrase);
        if (!options.isEmpty()) text += QStringLiteral(" (%1)").arg(options.join(QStringLiteral(", ")));
        parts << text;
    }
    if (!m_subfolders->isChecked()) parts << QStringLiteral("without subfolders");
    return parts.join(QStringLiteral(", "));
}

void TNameLocationSection::FillHistory(const QStringList& entries) {
    // Clearing an editable combo empties its edit field, and the first item added becomes the
    // current text. What the user typed is therefore saved here and put back at the end.
    const QString text = m_fileName->currentText();
    m_fileName->clear();
    for (const QString& e : entries)
        if (!e.trimmed().isEmpty()) m_fileName->addItem(e);
    m_fileName->setCurrentText(text);
}

void TNameLocationSection::FocusFileName() {
    m_fileName->setFocus();
}

}  // namespace corvid

/*
 * Builds the attribute boxes, the junction option and the size bounds, and copies the attributes
 * and sizes into a find request. Box i stands for entry i of AttributeProperties() throughout: its
 * name, its bit, its object name and its slot in the request all share that index. The constructor
 * sets no attribute states, so Reset has to run before the boxes hold their start states.
 * FilterSummary then reports what differs from those states. The junction option is not part of
 * the request; it is read through IgnoreJunctions.
 */
#include "ui/file_pages/attributes_size_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "engine/search_criteria.h"
#include "findpage/find_request.h"

namespace corvid {
namespace {

// The order must match TSizeUnit: MakeUnit selects an entry by enumerator, and Fill casts the
// chosen index back to the enum.
const QString kUnits[] = {QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"),
                          QStringLiteral("GB")};

QString PropertyName(std::size_t property) {
    const std::string_view name = AttributeProperties()[property].Name;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString StateWords(Qt::CheckState state) {
    return state == Qt::Checked     ? QStringLiteral("must be set")
           : state == Qt::Unchecked ? QStringLiteral("must be clear")
                                    : QStringLiteral("ignored");
}

// The greyed third state of an attribute box means "ignore"; nothing on screen says so, so the
// tooltip and the name a screen reader speaks give the state in words.
void DescribeAttributeState(QCheckBox* box, const QString& name) {
    const QString words = name + QStringLiteral(": ") + StateWords(box->checkState());
    box->setToolTip(words);
    box->setAccessibleName(words);
}

QComboBox* MakeUnit(const char* name) {
    // Made without a parent; adding it to the group's grid gives it one, which then owns it.
    auto* c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    for (const QString& unit : kUnits) c->addItem(unit);
    c->setCurrentIndex(suKB);
    return c;
}

QSpinBox* MakeSize(const char* name) {
    auto* s = new QSpinBox;
    s->setObjectName(QLatin1String(name));
    s->setRange(0, 32767);
    return s;
}

}  // namespace

// The section keeps only a view of the fixed attributes and reads it again in StartState, so the
// array behind it must outlive the section.
TAttributesSizeSection::TAttributesSizeSection(const names::TAttributesSectionNames& names,
                                               std::span<const TFixedAttribute> fixed, QWidget* parent)
    : TRequestSection(parent), m_fixed(fixed) {
    auto* contents = new QVBoxLayout(this);
    contents->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("Attributes"));
    auto* grid = new QGridLayout(group);
    // Shown: Archive, Readonly, Hidden, System, Directory, Compressed; the others exist, ticked, unseen.
    const QStringList shown = {QStringLiteral("Archive"),   QStringLiteral("Readonly"),
                               QStringLiteral("Hidden"),    QStringLiteral("System"),
                               QStringLiteral("Directory"), QStringLiteral("Compressed")};
    for (std::size_t i = 0; i < m_attributes.size(); ++i) {
        const QString name = PropertyName(i);
        auto* box = new QCheckBox(name, group);
        box->setObjectName(QLatin1String(names.Attributes[i]));
        box->setTristate(true);
        connect(box, &QCheckBox::stateChanged, this, [box, name] { DescribeAttributeState(box, name); });
        // stateChanged fires only on a change, so the words for the initial state are set here by
        // hand.
        DescribeAttributeState(box, name);
        m_attributes[i] = box;
        // Two boxes to a row, in the order of the list: Hidden, at 2, goes to row 1, column 0, and
        // Compressed, at 5, to row 2, column 1. A name not in the list gives -1; its box is
        // hidden, yet Fill still reads it.
        const auto at = static_cast<int>(shown.indexOf(name));
        if (at >= 0)
            grid->addWidget(box, at / 2, at % 2);
        else
            box->hide();
    }
    contents->addWidget(group);
    // Each fixed bit must belong to one of the attribute properties, since Box returns null for
    // any other. The loop above must have filled m_attributes first.
    for (const TFixedAttribute& f : m_fixed) Box(f.Bit)->setEnabled(false);
    m_ignoreJunctions = new QCheckBox(QStringLiteral("Ignore &Junctions"));
    m_ignoreJunctions->setObjectName(QLatin1String(names.IgnoreJunctions));
    m_ignoreJunctions->setChecked(true);
    contents->addWidget(m_ignoreJunctions);

    auto* sizeBox = new QGroupBox(QStringLiteral("Size"));
    auto* sizeGrid = new QGridLayout(sizeBox);
    m_sizeMin = MakeSize(names.SizeMin);
    m_sizeMinUnit = MakeUnit(names.SizeMinUnit);
    m_sizeMax = MakeSize(names.SizeMax);
    m_sizeMaxUnit = MakeUnit(names.SizeMaxUnit);
    sizeGrid->addWidget(new QLabel(QStringLiteral("At Least:")), 0, 0);
    sizeGrid->addWidget(m_sizeMin, 0, 1);
    sizeGrid->addWidget(m_sizeMinUnit, 0, 2);
    sizeGrid->addWidget(new QLabel(QStringLiteral("At Most:")), 1, 0);
    sizeGrid->addWidget(m_sizeMax, 1, 1);
    sizeGrid->addWidget(m_sizeMaxUnit, 1, 2);
    contents->addWidget(sizeBox);
}

QCheckBox* TAttributesSizeSection::Box(std::uint32_t bit) const {
    const auto& properties = AttributeProperties();
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (properties[i].Bit == bit) return m_attributes[i];
    return nullptr;
}

// The state Reset gives a box and FilterSummary compares with: the page's fixed state if it has
// one, otherwise ticked.
Qt::CheckState TAttributesSizeSection::StartState(std::size_t property) const {
    for (const TFixedAttribute& f : m_fixed)
        if (f.Bit == AttributeProperties()[property].Bit) return f.State;
    return Qt::Checked;
}

void TAttributesSizeSection::Fill(TFindRequest& request) const {
    for (std::size_t i = 0; i < m_attributes.size(); ++i)
        request.Attributes[i] = m_attributes[i]->checkState();
    request.SizeMin = m_sizeMin->value();
    request.SizeMinUnit = static_cast<TSizeUnit>(m_sizeMinUnit->currentIndex());
    request.SizeMax = m_sizeMax->value();
    request.SizeMaxUnit = static_cast<TSizeUnit>(m_sizeMaxUnit->currentIndex());
}

void TAttributesSizeSection::Reset() {
    for (std::size_t i = 0; i < m_attributes.size(); ++i) m_attributes[i]->setCheckState(StartState(i));
}

void TAttributesSizeSection::SetInputsLocked(bool locked) {
    // Disabling the section disables everything in it. Unlocking does not free the fixed boxes,
    // because Qt keeps a child disabled that was disabled on its own.
    setEnabled(!locked);
}

// Lists only what departs from the start: with Readonly greyed and a minimum of 5 KB the result is
// "Readonly ignored, at least 5 KB". A size of 0 counts as no bound and is left out; with nothing
// to tell, the text is empty.
QString TAttributesSizeSection::FilterSummary() const {
    QStringList parts;
    for (std::size_t i = 0; i < m_attributes.size(); ++i)
        if (m_attributes[i]->checkState() != StartState(i))
            parts << PropertyName(i) + QLatin1Char(' ') + StateWords(m_attributes[i]->checkState());
    if (m_sizeMin->value() > 0)
        parts << QStringLiteral("at least %1 %2").arg(m_sizeMin->value()).arg(m_sizeMinUnit->currentText());
    if (m_sizeMax->value() > 0)
        parts << QStringLiteral("at most %1 %2").arg(m_sizeMax->value()).arg(m_sizeMaxUnit->currentText());
    return parts.join(QStringLiteral(", "));
}

bool TAttributesSizeSection::IgnoreJunctions() const {
    return m_ignoreJunctions->isChecked();
}

}  // namespace corvid

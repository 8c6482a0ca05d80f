#include "ui/file_pages/attributes_size_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "engine/search_criteria.h"
#include "findpage/find_request.h"
#include "platform/file_attributes.h"

namespace corvid {
namespace {

const QString kUnits[] = {QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"),
                          QStringLiteral("GB")};

QString PropertyName(std::size_t property) {
    const std::string_view name = AttributeProperties()[property].Name;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Attributes Linux never sets: a box for them could only ever exclude every file, so it stays greyed.
constexpr std::uint32_t kNeverSetOnLinux[] = {kAttrSystem, kAttrCompressed};

bool NeverSetOnLinux(std::uint32_t bit) {
    return std::find(std::begin(kNeverSetOnLinux), std::end(kNeverSetOnLinux), bit) !=
           std::end(kNeverSetOnLinux);
}

// What a box's state does: a file is found when any of the ticked attributes is set on it and none of
// the unticked ones.
QString StateWords(Qt::CheckState state) {
    return state == Qt::Checked     ? QStringLiteral("any of the ticked")
           : state == Qt::Unchecked ? QStringLiteral("must be clear")
                                    : QStringLiteral("ignored");
}

// An attribute as the box's tooltip names it: what it means on Linux where its name does not say it.
QString MeaningOnLinux(std::uint32_t bit, const QString& name) {
    if (bit == kAttrArchive) return name + QStringLiteral(" (a regular file)");
    if (bit == kAttrHidden) return name + QStringLiteral(" (a name starting with \".\")");
    if (bit == kAttrReadonly) return name + QStringLiteral(" (the owner cannot write it)");
    return name;
}

// The greyed third state of an attribute box means "ignore"; nothing on screen says so, so the
// tooltip and the name a screen reader speaks give the state in words.
void DescribeAttributeState(QCheckBox* box, std::uint32_t bit, const QString& name) {
    QString words = MeaningOnLinux(bit, name) + QStringLiteral(": ") + StateWords(box->checkState());
    if (NeverSetOnLinux(bit)) words += QStringLiteral(" (Linux never sets it)");
    box->setToolTip(words);
    box->setAccessibleName(words);
}

// How the summary of a closed section names a box's state.
QString SummaryWords(Qt::CheckState state) {
    return state == Qt::Checked ? QStringLiteral("ticked") : StateWords(state);
}

QComboBox* MakeUnit(const char* name) {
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
        const std::uint32_t bit = AttributeProperties()[i].Bit;
        auto* box = new QCheckBox(name, group);
        box->setObjectName(QLatin1String(names.Attributes[i]));
        box->setTristate(true);
        connect(box, &QCheckBox::stateChanged, this,
                [box, bit, name] { DescribeAttributeState(box, bit, name); });
        DescribeAttributeState(box, bit, name);
        m_attributes[i] = box;
        const auto at = static_cast<int>(shown.indexOf(name));
        if (at >= 0)
            grid->addWidget(box, at / 2, at % 2);
        else
            box->hide();
    }
    auto* legend =
        new QLabel(QStringLiteral("Ticked: any of the ticked is set. Clear: must be clear. "
                                  "Grey: ignored."));
    legend->setWordWrap(true);
    grid->addWidget(legend, 3, 0, 1, 2);
    contents->addWidget(group);
    for (const TFixedAttribute& f : m_fixed) Box(f.Bit)->setEnabled(false);
    for (std::uint32_t bit : kNeverSetOnLinux) Box(bit)->setEnabled(false);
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

Qt::CheckState TAttributesSizeSection::StartState(std::size_t property) const {
    for (const TFixedAttribute& f : m_fixed)
        if (f.Bit == AttributeProperties()[property].Bit) return f.State;
    return NeverSetOnLinux(AttributeProperties()[property].Bit) ? Qt::PartiallyChecked : Qt::Checked;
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
    setEnabled(!locked);
}

QString TAttributesSizeSection::FilterSummary() const {
    QStringList parts;
    for (std::size_t i = 0; i < m_attributes.size(); ++i)
        if (m_attributes[i]->checkState() != StartState(i))
            parts << PropertyName(i) + QLatin1Char(' ') + SummaryWords(m_attributes[i]->checkState());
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

#pragma once
// The "Attributes and Size" section of a file page: the attribute boxes (ticked: any of the ticked
// is set, unticked: must be clear, greyed: ignored), "Ignore Junctions", and the size bounds.

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <span>

#include "ui/common/object_names.h"
#include "ui/file_pages/request_section.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace corvid {

// An attribute box a page holds in one state: it is shown in that state and cannot be changed.
struct TFixedAttribute {
    std::uint32_t Bit;  // the attribute's bit (kAttrDirectory, ...)
    Qt::CheckState State;
};

class TAttributesSizeSection : public TRequestSection {
  public:
    TAttributesSizeSection(const names::TAttributesSectionNames& names,
                           std::span<const TFixedAttribute> fixed, QWidget* parent = nullptr);

    void Fill(TFindRequest& request) const override;
    // Every box ticked but the fixed ones, which take their state; no size bounds.
    void Reset() override;
    void SetInputsLocked(bool locked) override;
    // The boxes not in their start-up state, and the size bounds.
    QString FilterSummary() const override;

    bool IgnoreJunctions() const;

  private:
    // The box of an attribute, by its bit.
    QCheckBox* Box(std::uint32_t bit) const;
    Qt::CheckState StartState(std::size_t property) const;

    std::span<const TFixedAttribute> m_fixed;
    // In the order of the engine's attribute properties.
    std::array<QCheckBox*, 15> m_attributes{};
    QCheckBox* m_ignoreJunctions = nullptr;
    QSpinBox* m_sizeMin = nullptr;
    QComboBox* m_sizeMinUnit = nullptr;
    QSpinBox* m_sizeMax = nullptr;
    QComboBox* m_sizeMaxUnit = nullptr;
};

}  // namespace corvid

#pragma once
// The "Date" section of a file page: for the times a file was created, modified and accessed, a
// bound before and a bound after, each a date and a time that are ticked on one by one.

#include <array>

#include "ui/common/object_names.h"
#include "ui/file_pages/request_section.h"

class QCheckBox;
class QDateEdit;
class QTimeEdit;

namespace corvid {

class TDateSection : public TRequestSection {
  public:
    explicit TDateSection(const names::TDateSectionNames& names, QWidget* parent = nullptr);

    void Fill(TFindRequest& request) const override;
    // Nothing ticked; the pickers at today's date and the time now.
    void Reset() override;
    void SetInputsLocked(bool locked) override;
    QString FilterSummary() const override;

  private:
    // Per group (Created, Modified, Accessed): Before Date, Before Time, After Date, After Time.
    std::array<QCheckBox*, 12> m_boxes{};
    // By bound: Created Before, Created After, Modified Before, ...
    std::array<QDateEdit*, 6> m_datePickers{};
    std::array<QTimeEdit*, 6> m_timePickers{};
};

}  // namespace corvid

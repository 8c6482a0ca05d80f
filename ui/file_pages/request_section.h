#pragma once
// One section of a file page's request ("Name and Location", "Date", "Attributes and Size"), after a
// file manager's search selectors: a small widget that owns its controls, fills its part of the
// request and says what it currently filters. The panel that stacks the sections treats them alike.

#include <QString>
#include <QWidget>

namespace corvid {

struct TFindRequest;

class TRequestSection : public QWidget {
  public:
    using QWidget::QWidget;

    // Its part of the request the controls describe.
    virtual void Fill(TFindRequest& request) const = 0;
    // The controls as at start-up.
    virtual void Reset() = 0;
    // While a search runs the inputs that shape it cannot change.
    virtual void SetInputsLocked(bool locked) = 0;
    // What the section filters now, in words ("modified before 12 Dec 2026"); empty when it lets
    // every file through.
    virtual QString FilterSummary() const = 0;
};

}  // namespace corvid

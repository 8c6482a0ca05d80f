#pragma once

#include <QString>

namespace corvid {

// The desktop's notification area as the window uses it: the window waits there while minimised, and
// tells the end of a search from there while it is hidden.
class TNotificationArea {
  public:
    virtual ~TNotificationArea() = default;
    // A notice with the information icon, gone after ten seconds.
    virtual void ShowNotice(const QString& title, const QString& text) = 0;
};

}  // namespace corvid

#pragma once

#include <QString>

class QLabel;

namespace corvid {

// A label drawn and used as a link ("Save Search", "Previous Searches:", "Save All"): its
// linkActivated signal is its click, and the keyboard reaches it.
QLabel* MakeLink(const QString& caption, const char* name);

}  // namespace corvid

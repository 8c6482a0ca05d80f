#pragma once

#include <QIcon>

namespace corvid {

// The program's icon: a magnifying glass on navy, drawn at the sizes a window, a task bar and a
// notification area ask for.
QIcon ProgramIcon();

}  // namespace corvid

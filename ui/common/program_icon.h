#pragma once

#include <QIcon>

namespace corvid {

// The program's icon (data/icons/: a corvid's head looking through a magnifier), at every size the
// installed package has, carried in the program so the window, the task bar, the notification area
// and the About box show it installed or not.
QIcon ProgramIcon();

}  // namespace corvid

#pragma once

#include <QIcon>
#include <functional>

#include "results/result_row.h"

namespace corvid {

// Icons for result rows, by type, resolved on the window's thread for the rows a view shows.
std::function<QIcon(const TResultRow&)> FileIconProvider();

}  // namespace corvid

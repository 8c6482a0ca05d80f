#pragma once
// The status line both file-search pages show when a search ends.

#include <QString>

namespace corvid {

// "%d folder(s) searched and %d file(s) found - %.3f second(s)", after a cancel prefixed by
// "Search cancelled - ".
QString FinishedStatusLine(int folders, int files, double seconds, bool cancelled);

}  // namespace corvid

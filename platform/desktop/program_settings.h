#pragma once
// The program's per-user settings: ~/.config/Tarnwick/rookery.conf on Linux (the search history, the
// chosen Wine prefix, the result lists' column widths, the reader threads of a content search).

#include <QSettings>

namespace corvid {

// A fresh handle on the settings; handles share one cache per process, so each may be short-lived.
QSettings ProgramSettings();

}  // namespace corvid

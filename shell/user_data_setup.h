#pragma once
// The start of the window, before it is built: the per-user files it reads are made ready, so that
// building the window reads and writes no file.

#include <QString>

namespace corvid {

class Dialogs;
class TSearchHistory;

// In the data folder (ending in "/"): the default bookmark store on a first start (or after the user
// removed it), then the store's lines sorted and its blank ones dropped. The search history's value
// is created when missing and read as the run's copy. What cannot be written is told through
// `dialogs`; the start goes on.
void PrepareUserData(const QString& dataFolder, Dialogs& dialogs, TSearchHistory& history);

}  // namespace corvid

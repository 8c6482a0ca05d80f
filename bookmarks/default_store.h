#pragma once
// The bookmark store a new user starts with: thirteen well-known registry tweaks, each with a
// description of what its key does and how to change it safely.

#include <QByteArray>
#include <QString>

namespace corvid {

class Dialogs;

// The default store file's bytes: one line per bookmark, CR LF after each.
QByteArray DefaultStoreBytes();

// Writes the default store as "fdata.dat" into the data folder (ending in "/") when it has none.
// A failed write is reported; false then.
bool WriteDefaultStore(const QString& dataFolder, Dialogs& dialogs);

}  // namespace corvid

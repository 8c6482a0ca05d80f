#pragma once
// Writes a file whole or not at all through QSaveFile. A buffered QSaveFile that can write only part
// of its bytes (a full disk, a file size limit) still reports them all written and commits the cut
// file over the old one; unbuffered, each write says what it really wrote.

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

namespace corvid {

// Opens `file` unbuffered for writing.
bool OpenForWholeSave(QSaveFile& file);
// Writes every byte, retrying short writes; false when one fails (the file's errorString says why).
bool WriteWhole(QSaveFile& file, QByteArrayView bytes);
// Opens `path`, writes `bytes` and commits; on failure nothing changed and `error` says why.
bool SaveWhole(const QString& path, QByteArrayView bytes, QString& error);

}  // namespace corvid

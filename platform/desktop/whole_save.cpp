#include "platform/desktop/whole_save.h"

namespace corvid {

bool OpenForWholeSave(QSaveFile& file) {
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool WriteWhole(QSaveFile& file, QByteArrayView bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A short write is followed by one that fails with the reason (EFBIG, ENOSPC).
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<qsizetype>(n);
    }
    return true;
}

bool SaveWhole(const QString& path, QByteArrayView bytes, QString& error) {
    QSaveFile file(path);
    if (OpenForWholeSave(file) && WriteWhole(file, bytes) && file.commit()) return true;
    error = file.errorString();
    file.cancelWriting();
    return false;
}

}  // namespace corvid

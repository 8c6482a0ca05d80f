#include "ui/common/program_icon.h"

#include <QDir>

namespace corvid {

QIcon ProgramIcon() {
    QIcon icon;
    // Each PNG carries its size; the build puts in every one there is.
    for (const QString& name : QDir(QStringLiteral(":/icons")).entryList(QDir::Files))
        icon.addFile(QStringLiteral(":/icons/") + name);
    return icon;
}

}  // namespace corvid

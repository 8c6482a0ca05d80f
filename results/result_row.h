#pragma once
// One row of a file result list, as shown and as saved: the caption is the file name, cell 0 the
// folder (ending in "/"), the other cells per list (Find Files: Size, Modified, Type).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace corvid {

struct TResultRow {
    QString Caption;
    QStringList Cells;
    std::int32_t ImageIndex = -1;

    QString Location() const { return Cells.value(0); }
    QString FullPath() const { return Location() + Caption; }
};

using TResultRows = std::vector<TResultRow>;

// The missing mark: four blanks appended to a row's Modified text.
inline const QString kMissingMark = QStringLiteral("    ");

}  // namespace corvid

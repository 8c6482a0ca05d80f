#include "duplicates/dup_row.h"

#include <cstdio>

namespace corvid {

QString DupSizeText(std::int64_t size) {
    // Sizes are never negative; a bad one shows as 0KB rather than as a negative count.
    const std::uint64_t bytes = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    return QString::number(bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0)) + QStringLiteral("KB");
}

QString DupModifiedText(TDateTime modified) {
    // snprintf rather than QDateTime's formatter, which is slow on large lists.
    const TDateTimeFields f = DecodeDateTime(modified);
    char buf[48];
    const int n = (f.Hour == 0 && f.Minute == 0 && f.Second == 0)
                      ? std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", f.Year, f.Month, f.Day)
                      : std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", f.Year, f.Month,
                                      f.Day, f.Hour, f.Minute, f.Second);
    return QString::fromLatin1(buf, n);
}

TResultRow MakeDupRow(const TFileDetails& info) {
    return MakeDupRow(info, QString::fromStdString(info.Folder));
}

TResultRow MakeDupRow(const TFileDetails& info, const QString& location) {
    TResultRow row;
    row.Caption = QString::fromStdString(info.Name);
    row.Cells = {location, DupSizeText(info.FileSize), DupModifiedText(info.ModifiedTime),
                 QStringLiteral("0"), QString::number(info.FileSize)};
    row.ImageIndex = 0;
    return row;
}

}  // namespace corvid

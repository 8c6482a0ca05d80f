#pragma once
// How the columns of a file result list compare. Texts compare as CompareText does (ordinal, ASCII
// letters folded); "Size" compares by the size a text stands for and "Modified" by the time it
// shows, so "9.0 KB" comes before "10.0 KB" also in a list reopened from a file.

#include <QDateTime>
#include <QString>
#include <optional>

namespace corvid {

// -1, 0 or 1.
int CompareText(const QString& a, const QString& b);

// The byte count a Size text stands for ("1,023 Bytes", "1.5 KB", "2.0 GB"), nothing for any other
// text ("Folder", "Deleted", empty).
std::optional<double> SizeTextValue(const QString& text);

// The date-time a Modified text shows (the missing mark and other trailing blanks ignored).
std::optional<QDateTime> ModifiedTextValue(const QString& text);

// The Modified text of a local date-time: "yyyy-MM-dd HH:mm:ss", the time left out at midnight.
QString ModifiedText(const QDateTime& local);

int CompareSizeTexts(const QString& a, const QString& b);
int CompareModifiedTexts(const QString& a, const QString& b);

}  // namespace corvid

#pragma once
// How the columns of a file result list compare. Texts compare as CompareText does (ordinal, ASCII
// letters folded); "Size" compares by the size a text stands for and "Modified" by the time it
// shows, so "9.0 KB" comes before "10.0 KB" also in a list reopened from a file.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace corvid {

// -1, 0 or 1.
int CompareText(const QString& a, const QString& b);

// The byte count a Size text stands for ("1,023 Bytes", "1.5 KB", "2.0 GB"), nothing for any other
// text ("Folder", "Deleted", empty).
std::optional<double> SizeTextValue(const QString& text);

// The number a plain decimal text stands for (digits only, no sign, no leading zero but in "0"), as
// the duplicate list writes its Crc and Bytes; nothing for any other text.
std::optional<std::uint64_t> DecimalTextValue(const QString& text);

// The date-time a Modified text shows (the missing mark and other trailing blanks ignored).
std::optional<QDateTime> ModifiedTextValue(const QString& text);

// The same as a date-time value (days since 1899-12-30), as a search's rows hold it.
std::optional<double> ModifiedTextNumber(const QString& text);

// What a row is sorted by in one column: a value where its text stands for one, and the text.
struct TSortKey {
    std::optional<double> Value;
    QString Text;
};
// Keys without a value come first, in text order, then the values in order; equal values in the
// order of their texts.
int CompareSortKeys(const TSortKey& a, const TSortKey& b);

}  // namespace corvid

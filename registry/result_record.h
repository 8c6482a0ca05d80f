#pragma once
// A registry search hit as one string: "<time text>@@<key path>[####<extra>]", the extra being
// the value name (value-name mode) or the key's joined string data (data mode). The result lists
// keep nothing per row but this string and cut it into their three columns when a row is shown.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvid {

inline constexpr std::string_view kRecordTimeSeparator = "@@";
inline constexpr std::string_view kRecordExtraSeparator = "####";

std::string MakeRecord(std::string_view timeText, std::string_view keyPath,
                       std::optional<std::string_view> extra = std::nullopt);

// The columns of a row: Time is the text before the first "@@" (all of it when there is none);
// Key Name the text after that "@@" up to the first "####" after it (the rest when there is none);
// the third column the text after the record's first "####". A key name that holds "####" is
// therefore cut there, its remainder shown in the third column: the record cannot tell such a
// name from an extra.
struct TRecordColumns {
    std::string_view Time;
    std::string_view KeyName;
    std::string_view Extra;
};
TRecordColumns SplitRecord(std::string_view record);

// A saved line: Time, Key Name and the third column run together, with no separator.
std::string SaveLine(std::string_view record);

// The lines of several lists one after another (one hive's list, or all five in hive order).
std::vector<std::string> SaveLines(const std::vector<const std::vector<std::string>*>& lists);

// Writes the lines to `path`, each followed by CR LF, replacing the file whole. False with an
// error in the program's words when it cannot be written.
bool WriteSaveFile(const std::string& path, const std::vector<std::string>& lines, std::string& error);

}  // namespace corvid

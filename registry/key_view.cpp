#include "registry/key_view.h"

#include "registry/value_text.h"

namespace corvid {
namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A value's data on one line: the lines of a multi-string (or of a string holding line breaks) joined
// by " | ", as a result row joins them.
std::string OneLineData(const TRegValue& value) {
    std::string text;
    AppendValueText(text, value);
    std::string shown;
    shown.reserve(std::min(text.size(), kMaxShownData + 3));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (shown.size() >= kMaxShownData) {
            // Cut between characters: a character begun but not ended goes whole.
            if (IsContinuationByte(text[i])) {
                while (!shown.empty() && IsContinuationByte(shown.back())) shown.pop_back();
                if (!shown.empty()) shown.pop_back();
            }
            return shown + "...";
        }
        if (text.compare(i, 2, "\r\n") == 0) {
            shown += " | ";
            ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

}  // namespace

TKeyViewRead ReadKeyView(const TRegistry& registry, const std::string& source, std::string_view path,
                         const TMonthNames& months) {
    const TKeyRef key = registry.OpenKey(path);
    if (!key) return {.Error = "There is no key " + std::string(path) + " in " + source + "."};
    TKeyView view;
    view.Source = source;
    // The hive's full name, whichever name it was asked by.
    const std::size_t slash = path.find('\\');
    const std::optional<THive> hive = ParseHiveName(path.substr(0, slash));
    view.Path = hive ? std::string(HiveName(*hive)) : std::string(path.substr(0, slash));
    if (slash != std::string_view::npos) view.Path += path.substr(slash);
    if (const std::uint64_t time = key.File->LastWrite(key.Id); time != 0)
        view.Time = FormatKeyTime(KeyTimeToLocal(time), months);
    view.Subkeys = key.File->ChildCount(key.Id);
    TRegValues values;
    key.File->ReadValues(key.Id, values);
    for (const TRegValue& v : values)
        view.Values.push_back({.Name = v.Name.empty() ? "(Default)" : std::string(v.Name),
                               .Type = RegTypeName(v.Type),
                               .Data = OneLineData(v)});
    return {.View = std::move(view)};
}

}  // namespace corvid

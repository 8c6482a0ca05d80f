#pragma once
// One key of a registry that no Registry Editor can open (a Windows installation's or a hive file's),
// as the window's read-only key view shows it: the key's path, its last-write time and its values,
// each value's data written as the result lists write it. The dialog only renders this.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"
#include "registry/key_time.h"

namespace corvid {

struct TKeyViewValue {
    std::string Name;  // "(Default)" for the default value
    std::string Type;  // "REG_SZ", "REG_DWORD", ...
    std::string Data;  // on one line, as a result row shows it; cut at kMaxShownData characters
};

struct TKeyView {
    std::string Source;  // the registry it is in, in a line (RegSourceText)
    std::string Path;    // the hive's full name, then the path as asked
    std::string Time;    // "dd MMM yyyy HH:mm:ss" in local time; empty when the hive keeps none
    std::size_t Subkeys = 0;
    std::vector<TKeyViewValue> Values;
};

// Data longer than this (a large binary value is three characters a byte) ends in "..." : the view
// is for reading, and a cell of megabytes would make it crawl.
inline constexpr std::size_t kMaxShownData = 4096;

struct TKeyViewRead {
    std::optional<TKeyView> View;
    std::string Error;  // no such key, in the program's words
};

// The key at `path` ("HKEY_LOCAL_MACHINE\SOFTWARE\..."; short hive names allowed) of `registry`, which
// `source` names for the view's heading and the error.
TKeyViewRead ReadKeyView(const TRegistry& registry, const std::string& source, std::string_view path,
                         const TMonthNames& months = EnglishMonthNames());

}  // namespace corvid

#pragma once
// A registry search hit as values: the key's time as the file stores it, the key's full path, and
// for a hit of a value its name, type and the data shown with it. Texts are made from a hit only
// where it is shown: the result list's cells, the saved lines and the command line's output.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/reg_file.h"
#include "platform/registry/registry.h"
#include "registry/key_time.h"

namespace corvid {

// What matched, and so what the third column shows.
enum class TRegHitKind : std::uint8_t {
    Key,        // the key itself (key-name runs): nothing
    ValueName,  // a value whose name matched: that name
    Data,       // data that matched: all of the key's data as text (KeyDataText)
};

// One hit as its readers see it. The texts point into the list (or the walk) that holds them.
struct TRegHit {
    std::uint64_t Time = 0;  // the key's last write: 100 ns ticks since 1601-01-01 UTC
    std::string_view KeyPath;
    TRegHitKind Kind = TRegHitKind::Key;
    // The value of a ValueName or Data hit (the default value has the empty name), its type and
    // its data as TRegValue gives it. A data hit whose text spans two strings names no value: empty,
    // with the type kRegNone.
    std::string_view ValueName;
    std::uint32_t ValueType = kRegNone;
    std::string_view ValueData;
    // A Data hit: all of the key's data as text (KeyDataText).
    std::string_view Data;
};

// The third column's text: the value name, the key's string data, or nothing.
std::string_view HitExtra(const TRegHit& hit);

// "dd MMM yyyy HH:mm:ss": the key's time in local time (key_time.h).
std::string HitTimeText(const TRegHit& hit, const TMonthNames& months = EnglishMonthNames());

// A saved line: the time text, a tab, then the key path and the third column run together.
std::string HitSaveLine(const TRegHit& hit, const TMonthNames& months = EnglishMonthNames());

// The hive a hit's key lies in: the first part of its path.
THive HitHive(const TRegHit& hit);

}  // namespace corvid

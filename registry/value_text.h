#pragma once
// A registry value's data as text, the way a user reads and types it: strings as they are, each
// string of a REG_MULTI_SZ, numbers as "0x0000012c (300)", other data as hex bytes "de ad be ef".
// The data searches match against these forms, and the third column of a data hit shows them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/reg_values.h"

namespace corvid {

// "REG_SZ", "REG_DWORD", ...; a type Windows has no name for is "0x0000002a".
std::string RegTypeName(std::uint32_t type);

// The strings of REG_MULTI_SZ data (UTF-16LE, each ended by a NUL; the empty string that ends the
// list is none of them), in UTF-8.
std::vector<std::string> MultiStrings(std::string_view data);

// The number a REG_DWORD, REG_DWORD_BIG_ENDIAN or REG_QWORD holds; nothing when the data's size is
// not the type's (such data is shown as bytes).
std::optional<std::uint64_t> ValueNumber(std::uint32_t type, std::string_view data);

// The bytes as "de ad be ef".
std::string HexBytesText(std::string_view data);

// The value's data as one text: strings as they are (REG_EXPAND_SZ not expanded), the strings of a
// REG_MULTI_SZ each followed by CR LF but the last, a number as "0x0000012c (300)", anything else as
// hex bytes.
void AppendValueText(std::string& out, const TRegValue& value);

// The third column of a data hit: the text of each of the key's values, each followed by CR LF.
void AppendKeyDataText(std::string& out, const TRegValues& values);

}  // namespace corvid

#pragma once
// The index's state in one line, as the command line and the Find Files page show it:
// "Index of /home/ann · 1234 entries · updated 3 s ago".

#include <cstdint>
#include <string>

#include "index/name_index.h"

namespace corvid {

// `now` in UTC seconds since 1970 (injected so the age can be tested).
std::string IndexStatusLine(const TNameIndex& index, std::int64_t now);

}  // namespace corvid

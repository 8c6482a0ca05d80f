#pragma once
// The manual page corvid-seek(1), made from the same tables and texts as the help of the program and
// of each command, so that the page never tells of an option the program lacks or leaves one out.

#include <string>
#include <string_view>

#include "app/commands.h"

namespace corvid {

struct TManualRelease {
    std::string_view Version;  // "0.1.0"
    std::string_view Date;     // "2026-12-15"
};

// The page in the man(7) macros: the program's help as its description, each command's help in a
// section of its own, then the files and the environment the program reads.
std::string ManualPage(const TCommandLine& line, const TManualRelease& release);

}  // namespace corvid

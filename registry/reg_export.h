#pragma once
// Export of search results as a .reg file that `wine reg import` and the Registry Editor read: the
// keys found, each once, in the order found, with all of their values (a link key with those of the
// key it names). The file is what `wine reg export` writes for the same keys, byte for byte: UTF-16LE
// with a byte order mark, "Windows Registry Editor Version 5.00", CR LF, strings escaped (\\ \" \r
// \n), numbers as dword:, everything else as hex bytes wrapped at 80 columns.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"
#include "registry/reg_hits.h"

namespace corvid {

// The distinct key paths of the first `count` hits, in the order first found.
std::vector<std::string> HitKeyPaths(const TRegHits& hits, std::size_t count = SIZE_MAX);

// The .reg file of the keys at `keyPaths` (full paths; a key given twice is written once, a key that no
// longer exists is left out), as bytes.
std::string RegExportBytes(const TRegistry& registry, const std::vector<std::string>& keyPaths);

// Writes it to `path`, replacing the file whole. False with an error in the program's words.
bool WriteRegExport(const std::string& path, const TRegistry& registry,
                    const std::vector<std::string>& keyPaths, std::string& error);

}  // namespace corvid

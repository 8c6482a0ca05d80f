#pragma once
// The Save and Save All files of the Search Registry page: one line per shown hit (hit text in
// reg_hit.h), each followed by CR LF; and any other file the page writes whole (a .reg export).

#include <string>
#include <string_view>
#include <vector>

namespace corvid {

// Writes the lines to `path`, each followed by CR LF, replacing the file whole. False with an
// error in the program's words when it cannot be written.
bool WriteSaveFile(const std::string& path, const std::vector<std::string>& lines, std::string& error);

// Writes the bytes to `path`, replacing the file whole (never half of it on a failure).
bool WriteFileBytes(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace corvid

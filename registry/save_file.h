#pragma once
// The Save and Save All files of the Search Registry page: one line per shown hit (hit text in
// reg_hit.h), each followed by CR LF.

#include <string>
#include <vector>

namespace corvid {

// Writes the lines to `path`, each followed by CR LF, replacing the file whole. False with an
// error in the program's words when it cannot be written.
bool WriteSaveFile(const std::string& path, const std::vector<std::string>& lines, std::string& error);

}  // namespace corvid

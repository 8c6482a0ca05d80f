#pragma once
// Removing one name of a file for good.

#include <string>

namespace corvid {

// Removes the name `path` (a file, or a link as itself; never a folder), whatever the path's length.
// 0, or the errno of the refusal. Blocking, any thread.
int RemoveFile(const std::string& path);

}  // namespace corvid

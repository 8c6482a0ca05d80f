#pragma once
// Files written whole: into a hidden temporary file beside the target, synced, then renamed over it,
// so a crash, a kill or a full disk leaves the old file or the new one, never a mix.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace corvid {

// A new file beside `target` (in its folder, named "." + its name + a random ending) holding `bytes`
// with permissions `mode`, synced to disk. 0 with its path in `temp`, else the errno (nothing left).
int WriteFileBeside(const std::string& target, std::string_view bytes, mode_t mode, std::string& temp);

// Replaces the entry at `path` itself by a regular file holding `bytes` with permissions `mode`: a
// symbolic link there is replaced, never the file it names. 0, else the errno (the old entry stays).
int ReplaceFileWhole(const std::string& path, std::string_view bytes, mode_t mode);

}  // namespace corvid

#pragma once
// Per-user files written whole: into a temporary file beside the target, then renamed over it, so
// a crash or a full disk leaves the old file or the new one, never a mix.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace corvid {

enum class TWriteResult { Written, Unchanged, Failed };

struct TWriteOutcome {
    TWriteResult Result = TWriteResult::Failed;
    std::string Error;  // in the program's words, for Failed
};

// Replaces the file at `path` by `bytes` unless it holds exactly these bytes already. A file that
// stays keeps its mtime; only its mode is corrected when it differs from `mode`. A symbolic link
// is followed, so a file kept elsewhere (dotfiles) is updated where it lives. Missing folders are
// created (0700, as for the user's base folders). Something other than a regular file at `path`
// (a folder, a pipe) is left alone and reported.
TWriteOutcome WriteFileIfChanged(const std::string& path, std::string_view bytes, mode_t mode);

// As above, but the file's own permissions are kept when it exists (`modeForNew` for a new one).
TWriteOutcome WriteFileKeepingMode(const std::string& path, std::string_view bytes, mode_t modeForNew);

// Writes `bytes` to `path` only when nothing is there: an existing entry, whatever it holds, is
// never replaced, not even one that appears while the file is being written. Its folder must exist.
TWriteOutcome WriteFileIfMissing(const std::string& path, std::string_view bytes, mode_t mode);

}  // namespace corvid

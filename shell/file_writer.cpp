/*
 * Puts given bytes at a path and reports whether the file was written, was left unchanged or
 * failed with a message. Two of the entry points share Write, which follows a symbolic link,
 * compares the present contents and replaces the file only when they differ; they vary in whether
 * an existing file's permissions are forced or kept. The third never compares: it fills a
 * temporary file first and then moves it to a name that must still be free.
 */
#include "shell/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/file_replace.h"
#include "platform/regular_file.h"

namespace corvid {
namespace {

std::string Failure(std::string_view what, const std::string& path, int error) {
    return std::string(what) + " \"" + path + "\": " + std::strerror(error) + ".";
}

// Cuts at the last slash: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Recurses to the parent first, so folders appear from the top down, and stops at the first
// ancestor that exists. Since stat follows links, a link to a folder counts as one.
bool MakeFolders(const std::string& folder, std::string& error) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = "\"" + folder + "\" is not a folder.";
        return false;
    }
    if (folder.size() > 1) {
        const std::string parent = FolderOf(folder);
        if (parent != folder && !MakeFolders(parent, error)) return false;
    }
    // EEXIST is accepted because another process may create the folder between the stat above and
    // this call.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = Failure("Cannot create the folder", folder, errno);
        return false;
    }
    return true;
}

// A new file beside `target` holding `bytes`; its path, or empty with `error`.
std::string WriteTemporary(const std::string& target, std::string_view bytes, mode_t mode,
                           std::string& error) {
    std::string temp;
    if (const int failed = WriteFileBeside(target, bytes, mode, temp); failed != 0) {
        error = Failure("Cannot write", target, failed);
        return {};
    }
    return temp;
}

// Where a write to `path` goes: the file a symbolic link names, else the path itself.
std::string WriteTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    return path;  // a broken link is replaced
}

// With fixedMode set, the file ends up with exactly those permissions; without it, an existing
// file keeps its own and modeForNew serves only a new one. For example, a 0600 file rewritten with
// modeForNew 0644 stays 0600.
TWriteOutcome Write(const std::string& path, std::string_view bytes, std::optional<mode_t> fixedMode,
                    mode_t modeForNew) {
    TWriteOutcome outcome;
    const std::string target = WriteTarget(path);
    mode_t mode = fixedMode.value_or(modeForNew);
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            outcome.Error = "\"" + target + "\" is not a file: left as it is.";
            return outcome;
        }
        std::string old;
        const TReadResult read = ReadRegularFile(target, bytes.size(), old);
        // The read is limited to the wanted size, so a longer file shows as Truncated and counts
        // as different even when its beginning matches. A failed read also leads to a rewrite.
        if (read.Ok() && !read.Truncated && old == bytes) {
            // Equal bytes can still carry the wrong permissions; correcting them alone is reported
            // as Unchanged.
            if (fixedMode && (st.st_mode & 07777) != *fixedMode && chmod(target.c_str(), *fixedMode) != 0) {
                outcome.Error = Failure("Cannot set the permissions of", target, errno);
                return outcome;
            }
            outcome.Result = TWriteResult::Unchanged;
            return outcome;
        }
        if (!fixedMode) mode = st.st_mode & 07777;
    } else if (!MakeFolders(FolderOf(target), outcome.Error)) {
        return outcome;
    }
    if (const int failed = ReplaceFileWhole(target, bytes, mode); failed != 0) {
        outcome.Error = Failure("Cannot write", target, failed);
        return outcome;
    }
    outcome.Result = TWriteResult::Written;
    return outcome;
}

// Uses lstat so that a broken symbolic link counts as present: WriteFileIfMissing leaves it alone,
// whereas Write replaces it.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

TWriteOutcome WriteFileIfChanged(const std::string& path, std::string_view bytes, mode_t mode) {
    return Write(path, bytes, mode, mode);
}

TWriteOutcome WriteFileKeepingMode(const std::string& path, std::string_view bytes, mode_t modeForNew) {
    return Write(path, bytes, std::nullopt, modeForNew);
}

TWriteOutcome WriteFileIfMissing(const std::string& path, std::string_view bytes, mode_t mode) {
    TWriteOutcome outcome;
    if (Exists(path)) {
        outcome.Result = TWriteResult::Unchanged;
        return outcome;
    }
    const std::string temp = WriteTemporary(path, bytes, mode, outcome.Error);
    if (temp.empty()) return outcome;
    // The rename refuses to replace what may have appeared meanwhile. File systems without that
    // kind of rename get a hard link (which never replaces either), and those without hard links a
    // plain rename after one more look.
    bool done = renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
    // A successful rename uses up the temporary name, but a hard link leaves it as a second name
    // for the same file, which must be removed.
    bool tempLeft = !done;
    int error = done ? 0 : errno;
    if (!done && (error == EINVAL || error == ENOSYS || error == ENOTSUP)) {
        done = link(temp.c_str(), path.c_str()) == 0;
        error = done ? 0 : errno;
        // EEXIST from link is a final answer, so it must not reach the plain rename, which would
        // overwrite the other file.
        if (!done && error != EEXIST) {
            if (Exists(path)) {
                error = EEXIST;
            } else if (rename(temp.c_str(), path.c_str()) == 0) {
                done = true;
                tempLeft = false;
            } else {
                error = errno;
            }
        }
    }
    if (tempLeft) unlink(temp.c_str());
    if (done) {
        // Losing the race to another writer is no failure: the file exists, which is all the
        // caller asked for.
        outcome.Result = TWriteResult::Written;
    } else if (error == EEXIST) {
        outcome.Result = TWriteResult::Unchanged;
    } else {
        outcome.Error = Failure("Cannot write", path, error);
    }
    return outcome;
}

}  // namespace corvid

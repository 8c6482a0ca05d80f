/*
 * Builds a test's folder tree under a fresh temporary root and takes it down again. Files,
 * folders, links and FIFOs get their missing parents made first, and their creators return the
 * full path. Folders nested past the kernel's path limit are made, entered and deleted relative to
 * an open parent descriptor, one name at a time. The destructor restores permissions before it
 * deletes. Two free helpers run a function without root's rights and turn a local date into a
 * time_t.
 */
#include "tests/support/temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace corvid::test {

TempTree::TempTree() {
    std::string base = (fs::temp_directory_path() / "corvid-test-XXXXXX").string();
    if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    // Open to others, so a test can walk it as an unprivileged user (RunUnprivileged).
    chmod(base.c_str(), 0755);
    m_root = base + "/";
}

namespace {

// Removes everything inside the open folder `dirfd` through descriptors alone, so no path length
// stops it; folders without permissions get them back first.
void RemoveEntries(int dirfd) {
    // closedir closes the descriptor it was given, so the listing uses a copy and dirfd stays
    // usable for the calls below.
    const int listfd = dup(dirfd);
    DIR* dir = listfd >= 0 ? fdopendir(listfd) : nullptr;
    if (!dir) {
        if (listfd >= 0) close(listfd);
        return;
    }
    // The names are collected and the listing closed before anything is deleted, so entries do not
    // vanish under readdir and no listing stays open during the recursion.
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        struct stat st {};
        // A link to a folder is not followed: it goes to the unlink below and its target stays
        // untouched.
        if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            fchmodat(dirfd, name.c_str(), 0700, 0);
            const int sub = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                RemoveEntries(sub);
                close(sub);
            }
            unlinkat(dirfd, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dirfd, name.c_str(), 0);
        }
    }
}

// Opens the folder at `path` (of any length) one name at a time.
int OpenFolderStepwise(const std::string& path) {
    int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Starts past the leading slash, so the path must be absolute. "/a//b/" opens a, then b; the
    // empty name between the slashes is skipped.
    std::size_t from = 1;
    while (fd >= 0 && from < path.size()) {
        std::size_t end = path.find('/', from);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(from, end - from);
        from = end + 1;
        if (name.empty()) continue;
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    return fd;
}

}  // namespace

std::string TempTree::DeepFolders(std::string_view rel, int levels, std::string_view name) {
    std::string path = Dir(rel);
    if (path.back() != '/') path += '/';
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string n(name);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        // An existing folder is accepted; the openat below decides whether the level succeeded.
        mkdirat(fd, n.c_str(), 0755);
        const int next = openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
        // Only text for the result: two levels of "x" below "d" give Root() + "d/x/x/".
        path += n + "/";
    }
    if (fd < 0) throw std::runtime_error("cannot make deep folders in " + std::string(rel));
    close(fd);
    return path;
}

void TempTree::FileAtAnyDepth(const std::string& folder, std::string_view name, std::string_view bytes) {
    const int dirfd = OpenFolderStepwise(folder);
    if (dirfd < 0) throw std::runtime_error("cannot open a deep folder");
    const int fd = openat(dirfd, std::string(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    close(dirfd);
    if (fd < 0) throw std::runtime_error("cannot create a deep file");
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written) throw std::runtime_error("cannot write a deep file");
}

TempTree::~TempTree() {
    std::error_code ec;
    // Give permissions back first, or the unreadable parts would stay behind.
    for (auto it =
             fs::recursive_directory_iterator(m_root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are left out because fs::permissions would follow them and change the target.
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    chmod(m_root.c_str(), 0700);
    for (int pass = 0; pass < 2; ++pass) {
        for (auto it = fs::recursive_directory_iterator(m_root, ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            // The folder is opened up while the iterator stands on it, before increment steps
            // inside.
            if (it->is_directory() && !it->is_symlink()) chmod(it->path().c_str(), 0700);
        }
    }
    // Through descriptors: a path past 4,096 bytes stops fs::remove_all.
    if (const int fd = open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        RemoveEntries(fd);
        close(fd);
    }
    // RemoveEntries empties the root but leaves the root folder itself.
    fs::remove_all(m_root, ec);
}

std::string TempTree::Path(std::string_view rel) const {
    return m_root + std::string(rel);
}

std::string TempTree::File(std::string_view rel, std::string_view bytes, std::time_t mtime) {
    std::string p = Path(rel);
    fs::create_directories(fs::path(p).parent_path());
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + p);
    }
    // The stream is closed by now; a flush after SetTimes would move mtime to the present again.
    if (mtime != 0) SetTimes(rel, mtime, mtime);
    return p;
}

std::string TempTree::Dir(std::string_view rel) {
    std::string p = Path(rel);
    fs::create_directories(p);
    return p;
}

std::string TempTree::Symlink(std::string_view rel, std::string_view target) {
    std::string p = Path(rel);
    fs::create_directories(fs::path(p).parent_path());
    if (symlink(std::string(target).c_str(), p.c_str()) != 0)
        throw std::runtime_error("symlink failed: " + p);
    return p;
}

std::string TempTree::Fifo(std::string_view rel) {
    std::string p = Path(rel);
    fs::create_directories(fs::path(p).parent_path());
    if (mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + p);
    return p;
}

std::string TempTree::Unreadable(std::string_view rel) {
    std::string p = Path(rel);
    chmod(p.c_str(), 0);
    return p;
}

void TempTree::SetTimes(std::string_view rel, std::time_t atime, std::time_t mtime) {
    std::string p = Path(rel);
    struct timeval tv[2] = {{atime, 0}, {mtime, 0}};
    if (utimes(p.c_str(), tv) != 0) throw std::runtime_error("utimes failed: " + p);
}

int RunUnprivileged(const std::function<int()>& fn) {
    // In place, fn's result comes back unchanged and its changes to memory last; in the child they
    // are lost with the process.
    if (geteuid() != 0) return fn();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const gid_t nobodyGroup = 65534;
        const uid_t nobody = 65534;
        // Groups go first: after setuid the process no longer has the right to change them.
        if (setgroups(0, nullptr) != 0 || setgid(nobodyGroup) != 0 || setuid(nobody) != 0) _exit(255);
        // The mask turns 256 into 0 and -1 into 255. 255 also marks a failed drop of rights, so
        // the parent reports it as -1. _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(fn() & 0xFF);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    struct tm t {};
    // tm counts years from 1900 and months from 0: January 2024 is 124 and 0.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime work out whether summer time applies on that date.
    t.tm_isdst = -1;
    return mktime(&t);
}

}  // namespace corvid::test

/*
 * Joins the parsed .reg files of a Wine prefix, or key trees made from hive files, into one
 * registry of five hives and resolves key paths in it. A lookup picks its starting key by hive,
 * then walks the path part by part; a link key on the way restarts the walk at its target, with
 * one hop counter carried through the whole lookup. The loader stats each file, reuses the cached
 * parse when nothing changed, and builds the registry from the files and the problems found. The
 * last functions work out where a Wine server would hold its lock for a prefix and ask whether it
 * is held.
 */
#include "platform/registry/registry.h"

#include "platform/ascii.h"
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvid {
namespace {

struct THiveNames {
    THive Hive;
    std::string_view Name;
    std::string_view Short;
};
// Must stay in the numeric order of THive: HiveName and HiveShortName index this table with the
// enum's value.
constexpr THiveNames kHiveNames[] = {
    {.Hive = THive::ClassesRoot, .Name = "HKEY_CLASSES_ROOT", .Short = "HKCR"},
    {.Hive = THive::CurrentUser, .Name = "HKEY_CURRENT_USER", .Short = "HKCU"},
    {.Hive = THive::LocalMachine, .Name = "HKEY_LOCAL_MACHINE", .Short = "HKLM"},
    {.Hive = THive::Users, .Name = "HKEY_USERS", .Short = "HKU"},
    {.Hive = THive::CurrentConfig, .Name = "HKEY_CURRENT_CONFIG", .Short = "HKCC"},
};

constexpr std::string_view kClassesPath = "Software\\Classes";
constexpr std::string_view kCurrentConfigPath = "System\\CurrentControlSet\\Hardware Profiles\\Current";
constexpr std::string_view kDefaultUser = ".Default";
// The SID Wine gives the prefix's user; used when user.reg does not name one.
constexpr std::string_view kWineUserSid = "S-1-5-21-0-0-0-1000";

// The parts are views into path, so path must outlive them. Empty parts are dropped: "\A\\B" gives
// "A" and "B", and an empty path gives no parts.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('\\', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// The SID in "REGISTRY\User\S-1-5-21-..." (or "\User\S-1-5-21-..." of older prefixes).
std::string SidOf(const std::string& relativeTo) {
    std::vector<std::string_view> parts = SplitPath(relativeTo);
    // The bound keeps parts[i + 1] in range. "REGISTRY\User\S-1-5-21-0-0-0-1000" matches at i = 1
    // and gives parts[2]; a path that ends in "User" gives an empty string, for which the
    // constructor has a fallback.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        if (EqualIgnoringAsciiCase(parts[i], "User")) return std::string(parts[i + 1]);
    return {};
}

}  // namespace

const char* const kWineServerRunningNote =
    "Wine is running in this prefix: volatile keys are not included and the data may be up to 30 seconds "
    "old.";

std::string_view HiveName(THive hive) {
    return kHiveNames[static_cast<int>(hive)].Name;
}
std::string_view HiveShortName(THive hive) {
    return kHiveNames[static_cast<int>(hive)].Short;
}

std::string_view RegFileName(TRegFileRole role) {
    switch (role) {
        case TRegFileRole::System:
            return "system.reg";
        case TRegFileRole::User:
            return "user.reg";
        case TRegFileRole::UserDefault:
            break;
    }
    return "userdef.reg";
}

std::vector<TRegFileRole> HiveFiles(THive hive) {
    switch (hive) {
        case THive::CurrentUser:
            return {TRegFileRole::User};
        case THive::Users:
            return {TRegFileRole::User, TRegFileRole::UserDefault};
        case THive::ClassesRoot:
        case THive::LocalMachine:
        case THive::CurrentConfig:
            break;
    }
    return {TRegFileRole::System};
}

std::optional<THive> ParseHiveName(std::string_view name) {
    // Only a whole name matches: "HKLM\Software" gives nullopt, so a caller splits the path first
    // and passes its first part.
    for (const THiveNames& h : kHiveNames)
        if (EqualIgnoringAsciiCase(name, h.Name) || EqualIgnoringAsciiCase(name, h.Short)) return h.Hive;
    return std::nullopt;
}

TRegistry::TRegistry(std::string prefix, bool prefixFound, std::shared_ptr<const TRegFile> system,
                     std::shared_ptr<const TRegFile> user, std::shared_ptr<const TRegFile> userDefault,
                     std::vector<std::string> notes, std::array<std::string, 3> fileProblems)
    : m_prefix(std::move(prefix)),
      m_prefixFound(prefixFound),
      m_system(std::move(system)),
      m_user(std::move(user)),
      m_userDefault(std::move(userDefault)),
      m_notes(std::move(notes)),
      m_fileProblems(std::move(fileProblems)) {
    // Reads the member, as the parameter of the same file was moved from above. Without user.reg
    // the SID still gets its default, but m_users gets no entry for it.
    if (m_user) m_sid = SidOf(m_user->RelativeTo());
    if (m_sid.empty()) m_sid = kWineUserSid;
    // The server lists subkeys in name order: ".Default" comes before any SID.
    if (m_userDefault) m_users.emplace_back(kDefaultUser, m_userDefault);
    if (m_user) m_users.emplace_back(m_sid, m_user);
}

// m_userDefault and m_fileProblems stay empty here. HKEY_USERS is served from m_users alone, and
// HiveRead answers from the flags handed over instead of from the three file roles.
TRegistry::TRegistry(TOfflineHives hives)
    : m_prefix(std::move(hives.Source)),
      m_prefixFound(true),
      m_offline(true),
      m_system(std::move(hives.Machine)),
      m_user(std::move(hives.CurrentUser)),
      m_classes(std::move(hives.Classes)),
      m_users(std::move(hives.Users)),
      m_hiveRead(hives.HiveRead),
      m_notes(std::move(hives.Notes)),
      m_sid(std::move(hives.CurrentUserSid)) {}

// Gives the root of the user's file without following a link there; Descend does that. The TKeyRef
// holds a plain pointer, so it is valid only while something, usually this registry, still owns
// the file.
TKeyRef TRegistry::UserKey(std::string_view name) const {
    for (const auto& [sid, file] : m_users)
        if (file && RegNamesEqual(name, sid)) return {file.get(), file->Root()};
    return {};
}

bool TRegistry::FileRead(TRegFileRole role) const {
    const TRegFile* file = role == TRegFileRole::System ? m_system.get()
                           : role == TRegFileRole::User ? m_user.get()
                                                        : m_userDefault.get();
    // A file object can exist and still count as unread: Load passes on a file without a header
    // too.
    return file && file->HasHeader();
}

bool TRegistry::HiveRead(THive hive) const {
    if (m_offline) return m_hiveRead[static_cast<std::size_t>(hive)];
    for (TRegFileRole role : HiveFiles(hive))
        if (!FileRead(role)) return false;
    return true;
}

std::string TRegistry::StatusText() const {
    std::string text;
    for (const std::string& note : m_notes) {
        if (!text.empty()) text += ' ';
        text += note;
    }
    return text;
}

// Follows a chain of links until a key that is not one. The counter is shared by reference because
// ResolveTarget calls Descend, which calls this again: a link that leads back to itself recurses
// with a growing count and ends. With a limit of 16, the 17th hop gives a null key.
TKeyRef TRegistry::FollowLink(TKeyRef key, int& hops) const {
    while (key && key.File->IsLink(key.Id)) {
        if (++hops > kMaxLinkHops) return {};
        std::string target = key.File->LinkTarget(key.Id);
        if (target.empty()) return {};
        key = ResolveTarget(target, hops);
    }
    return key;
}

// Walks parts[first] onwards, first being the number of parts the caller has already used up. When
// none are left, the result is the starting key with its links followed.
TKeyRef TRegistry::Descend(TKeyRef from, const std::vector<std::string_view>& parts, std::size_t first,
                           int& hops) const {
    TKeyRef key = FollowLink(from, hops);
    for (std::size_t i = first; key && i < parts.size(); ++i) {
        key.Id = key.File->FindChild(key.Id, parts[i]);
        if (key.Id == kNoKey) return {};
        // The link must be followed before the next part is looked up: its target may lie in
        // another file, so both File and Id can change here.
        key = FollowLink(key, hops);
    }
    return key;
}

// Link values use the kernel's names, not HKEY names. "\REGISTRY\Machine\System\ControlSet001"
// splits into four parts, and the walk starts at index 2, "System", from the root of system.reg.
// "\REGISTRY\User" without a third part gives a null key.
TKeyRef TRegistry::ResolveTarget(std::string_view target, int& hops) const {
    std::vector<std::string_view> parts = SplitPath(target);
    if (parts.size() < 2 || !EqualIgnoringAsciiCase(parts[0], "REGISTRY")) return {};
    if (EqualIgnoringAsciiCase(parts[1], "Machine")) {
        if (!m_system) return {};
        return Descend({m_system.get(), m_system->Root()}, parts, 2, hops);
    }
    if (EqualIgnoringAsciiCase(parts[1], "User") && parts.size() >= 3) {
        if (TKeyRef user = UserKey(parts[2])) return Descend(user, parts, 3, hops);
    }
    return {};
}

TKeyRef TRegistry::ResolveLinkTarget(std::string_view target) const {
    int hops = 0;
    return ResolveTarget(target, hops);
}

// The key a hive's paths start from. For the two hives that are subtrees of HKEY_LOCAL_MACHINE the
// walk may itself pass links, so it draws on the caller's hop count.
TKeyRef TRegistry::HiveKey(THive hive, int& hops) const {
    switch (hive) {
        case THive::LocalMachine:
            return m_system ? TKeyRef{m_system.get(), m_system->Root()} : TKeyRef{};
        case THive::CurrentUser:
            return m_user ? TKeyRef{m_user.get(), m_user->Root()} : TKeyRef{};
        case THive::ClassesRoot:
            // Merged classes take precedence; without them the case falls through to the subtree
            // of the machine's file.
            if (m_classes) return {m_classes.get(), m_classes->Root()};
            [[fallthrough]];
        case THive::CurrentConfig: {
            if (!m_system) return {};
            std::vector<std::string_view> parts =
                SplitPath(hive == THive::ClassesRoot ? kClassesPath : kCurrentConfigPath);
            return Descend({m_system.get(), m_system->Root()}, parts, 0, hops);
        }
        // HKEY_USERS has no single root, as its subkeys lie in separate files. HiveSubkeys and
        // OpenKey handle it before they call this.
        case THive::Users:
            break;
    }
    return {};
}

// A subkey that is a link is listed as it stands, not followed. For HKEY_USERS the names are views
// into m_users, so the entries must not outlive the registry.
std::vector<THiveEntry> TRegistry::HiveSubkeys(THive hive) const {
    std::vector<THiveEntry> entries;
    if (hive == THive::Users) {
        for (const auto& [sid, file] : m_users)
            if (file) entries.push_back({sid, {file.get(), file->Root()}});
        return entries;
    }
    int hops = 0;
    TKeyRef root = HiveKey(hive, hops);
    if (!root) return entries;
    for (TKeyId c = root.File->FirstChild(root.Id); c != kNoKey; c = root.File->NextSibling(c))
        entries.push_back({root.File->Name(c), {root.File, c}});
    return entries;
}

// For "HKLM\Software\Wine" the hive uses up one part and the walk starts at index 1. For
// "HKU\.Default\Software" the user's name is used up as well, so it starts at index 2.
TKeyRef TRegistry::OpenKey(std::string_view path) const {
    std::vector<std::string_view> parts = SplitPath(path);
    if (parts.empty()) return {};
    std::optional<THive> hive = ParseHiveName(parts[0]);
    if (!hive) return {};
    int hops = 0;
    if (*hive == THive::Users) {
        if (parts.size() < 2) return {};
        const TKeyRef start = UserKey(parts[1]);
        if (!start) return {};
        return Descend(start, parts, 2, hops);
    }
    // Hops spent on reaching the hive's key count against the same limit as those on the rest of
    // the path.
    TKeyRef start = HiveKey(*hive, hops);
    if (!start) return {};
    return Descend(start, parts, 1, hops);
}

// ---------------------------------------------------------------------------------------------

std::string DefaultWinePrefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    // A variable set to an empty string counts as unset, here and for HOME; with neither, the
    // result is "/.wine".
    if (prefix && *prefix) return prefix;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/.wine";
}

// Call with m_mutex held: it reads and changes m_cache and m_parsed. A null result with missing
// set means there is no such file, and error is then left alone; otherwise error says why it could
// not be read.
std::shared_ptr<const TRegFile> TRegistryLoader::FileFor(const std::string& path, std::string& error,
                                                         bool& missing) {
    missing = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        missing = errno == ENOENT || errno == ENOTDIR;
        if (!missing) error = "Cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // These values are taken before the file is read. If it is replaced in between, the cache
    // entry carries the old values, the next load sees a difference and parses again.
    const auto device = static_cast<std::uint64_t>(st.st_dev);
    const auto inode = static_cast<std::uint64_t>(st.st_ino);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds in one number: 1700000000 s and 5 ns give 1700000000000000005, which
    // fits 64 bits. Two writes within one second can so be told apart.
    const std::int64_t modified =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    for (const TCached& c : m_cache) {
        if (c.Path == path && c.Device == device && c.Inode == inode && c.Size == size &&
            c.ModifiedNs == modified) {
            // Failed reads are cached as well: File is then null and the stored message is given
            // again without another read.
            error = c.Error;
            return c.File;
        }
    }
    auto file = std::make_shared<TRegFile>();
    ++m_parsed;
    if (!ReadRegFile(path, *file, error)) file.reset();
    // Keeps one entry per path. Registries handed out earlier share ownership of the old parse, so
    // dropping it here does not pull it from under them.
    std::erase_if(m_cache, [&](const TCached& c) { return c.Path == path; });
    m_cache.push_back({path, device, inode, size, modified, file, error});
    return file;
}

std::shared_ptr<const TRegistry> TRegistryLoader::Load(const std::string& prefix) {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> notes;
    struct stat st {};
    // A missing prefix still gives a registry, an empty one with a note, so the caller gets no
    // null pointer. The cache is left as it was.
    if (prefix.empty() || ::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        notes.push_back("There is no Wine prefix at " + (prefix.empty() ? std::string("\"\"") : prefix) +
                        ": the registry is empty.");
        return std::make_shared<const TRegistry>(prefix, false, nullptr, nullptr, nullptr, std::move(notes));
    }
    std::string base = prefix;
    if (base.back() != '/') base += '/';
    std::shared_ptr<const TRegFile> files[3];
    // The order is that of TRegFileRole, because FileProblem indexes the problems by role, and
    // that of the constructor's file arguments.
    const char* const names[3] = {"system.reg", "user.reg", "userdef.reg"};
    // Only this prefix's files stay cached: another prefix chosen later does not pile up.
    std::erase_if(m_cache, [&](const TCached& c) {
        return c.Path != base + names[0] && c.Path != base + names[1] && c.Path != base + names[2];
    });
    std::array<std::string, 3> problems;
    for (int i = 0; i < 3; ++i) {
        std::string error;
        bool missing = false;
        files[i] = FileFor(base + names[i], error, missing);
        if (missing) {
            problems[i] = std::string("No ") + names[i] + " in " + prefix + ".";
        } else if (!files[i]) {
            problems[i] = error + ".";
        } else if (!files[i]->HasHeader()) {
            problems[i] = base + names[i] + " is not a Wine registry file; it was not read.";
        }
        // An empty problem means the file exists and has a header, so the other branch may use the
        // pointer. Skipped lines are a note only and do not make the file count as unread.
        if (!problems[i].empty()) {
            notes.push_back(problems[i]);
        } else if (files[i]->SkippedLines() > 0) {
            notes.push_back(base + names[i] + ": " + std::to_string(files[i]->SkippedLines()) +
                            " line(s) could not be read and were skipped.");
        }
    }
    return std::make_shared<const TRegistry>(prefix, true, files[0], files[1], files[2], std::move(notes),
                                             std::move(problems));
}

int TRegistryLoader::FilesParsed() const {
    std::lock_guard lock(m_mutex);
    return m_parsed;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The first line of the prefix's "wineserver" file names a folder: a path, never more than this.
constexpr std::size_t kMaxNamedFolder = 4096;

// A folder itself (not a link to one) that belongs to this user.
bool IsOwnFolder(const std::string& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

std::vector<std::string> WineServerFolders(const std::string& prefix) {
    std::vector<std::string> folders;
    struct stat st {};
    if (::stat(prefix.c_str(), &st) != 0) return folders;
    char name[64];
    // Device and inode in hex: device 2051 and inode 6699 give "/server-803-1a2b". The leading
    // slash lets the name be appended straight to a folder. Two 64-bit numbers take at most 32
    // digits, so the buffer is large enough.
    std::snprintf(name, sizeof name, "/server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    // Debian's builds make a private folder with mkdtemp ("wine-XXXXXX" in $TMPDIR, else /tmp)
    // and write its name into the prefix.
    std::string line;
    // A file that is absent or cannot be read leaves an empty line, and only the per-user folder
    // at the end is listed.
    if (!ReadRegularFile(prefix + "/wineserver", kMaxNamedFolder, line).Ok()) line.clear();
    if (const std::size_t end = line.find('\n'); end != std::string::npos) line.resize(end);
    // A NUL byte would cut the path short in the system calls that take it as a C string.
    if (!line.empty() && line.find('\0') == std::string::npos) {
        if (line[0] == '/') {
            folders.push_back(line + name);
        } else if (line.find('/') == std::string::npos) {
            // With TMPDIR "/var/tmp" and the line "wine-AbC123", the folder is listed below
            // /var/tmp first and then below /tmp. When TMPDIR is "/tmp" itself, the first is
            // skipped so that it is not listed twice. A relative path with a slash in it is
            // ignored.
            const char* tmp = std::getenv("TMPDIR");
            if (tmp && *tmp && std::string_view(tmp) != "/tmp")
                folders.push_back(std::string(tmp) + "/" + line + name);
            folders.push_back("/tmp/" + line + name);
        }
    }
    folders.push_back("/tmp/.wine-" + std::to_string(::getuid()) + name);
    return folders;
}

bool WineServerRunning(const std::string& prefix) {
    for (const std::string& folder : WineServerFolders(prefix)) {
        // Any user may make /tmp/.wine-UID before the server does; the server refuses to run in a
        // folder, or below one, that is not the user's own, and so does this check.
        if (!IsOwnFolder(folder.substr(0, folder.rfind('/'))) || !IsOwnFolder(folder)) continue;
        const TRegularFile lock = OpenRegularFile(AT_FDCWD, folder + "/lock", TLinks::Refuse);
        if (!lock.IsOpen()) {
            // A lock we may not open: the socket tells instead.
            struct stat st {};
            // EACCES means the file could not be opened for lack of permission, so a socket beside
            // it is taken as the sign of a server. With any other error the next folder is tried.
            if (lock.Error == EACCES && ::lstat((folder + "/socket").c_str(), &st) == 0 &&
                S_ISSOCK(st.st_mode))
                return true;
            continue;
        }
        // F_GETLK takes no lock, it only asks whether this one could be placed. A write lock
        // conflicts with read and write locks alike, so either kind held by another process on the
        // first byte is found; with no conflict the kernel sets l_type to F_UNLCK.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 1;
        if (::fcntl(lock.Fd.Get(), F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) return true;
    }
    return false;
}

}  // namespace corvid

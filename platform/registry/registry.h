#pragma once
// The registry of a Wine prefix, as Wine's own tools show it: five hives over three files.
//
//   HKEY_LOCAL_MACHINE   system.reg
//   HKEY_CURRENT_USER    user.reg
//   HKEY_USERS           ".Default" (userdef.reg) and the user's SID (user.reg), the SID taken from
//                        user.reg's ";; All keys relative to REGISTRY\\User\\<SID>" line
//   HKEY_CLASSES_ROOT    HKEY_LOCAL_MACHINE\Software\Classes (Wine merges nothing into it)
//   HKEY_CURRENT_CONFIG  HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current
//
// Paths are resolved through "#link" keys (CurrentControlSet -> ControlSet001 in newer prefixes),
// at most kMaxLinkHops of them, so a link loop ends. The files are only ever read: the Wine server
// owns them and rewrites them (by rename) every 30 s while it runs.
//
// A registry read from a Windows installation or a hive file (offline_registry.h) has the same five
// hives over key trees made from the hive files, with more users below HKEY_USERS and, when a user's
// classes are known, a HKEY_CLASSES_ROOT of its own.
//
// Threading: a TRegistry is immutable once loaded; share it as std::shared_ptr<const TRegistry>
// and read it from any thread. TRegistryLoader may be called from any thread.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/reg_file.h"

namespace corvid {

// The tab order of the Search Registry page.
enum class THive { ClassesRoot = 0, CurrentUser = 1, LocalMachine = 2, Users = 3, CurrentConfig = 4 };
inline constexpr int kHiveCount = 5;
inline constexpr int kMaxLinkHops = 16;

// "HKEY_CLASSES_ROOT" ... : also the first element of every key path.
std::string_view HiveName(THive hive);
// "HKCR", "HKCU", "HKLM", "HKU", "HKCC".
std::string_view HiveShortName(THive hive);
// The full or the short name, ignoring case.
std::optional<THive> ParseHiveName(std::string_view name);

// The prefix's three files.
enum class TRegFileRole { System, User, UserDefault };
// "system.reg", "user.reg", "userdef.reg".
std::string_view RegFileName(TRegFileRole role);
// The files a hive is read from: HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT and HKEY_CURRENT_CONFIG from
// system.reg, HKEY_CURRENT_USER from user.reg, HKEY_USERS from user.reg and userdef.reg.
std::vector<TRegFileRole> HiveFiles(THive hive);

struct TKeyRef {
    const TRegFile* File = nullptr;
    TKeyId Id = kNoKey;
    explicit operator bool() const { return File != nullptr && Id != kNoKey; }
    bool operator==(const TKeyRef&) const = default;
};

// One top-level subkey of a hive: its name there and the key behind it.
struct THiveEntry {
    std::string_view Name;
    TKeyRef Key;
};

// The parts of a registry read from hive files.
struct TOfflineHives {
    std::string Source;  // the folder or file read, for messages
    std::shared_ptr<const TRegFile> Machine;
    // The merged classes; null: HKEY_LOCAL_MACHINE\Software\Classes.
    std::shared_ptr<const TRegFile> Classes;
    std::shared_ptr<const TRegFile> CurrentUser;
    std::string CurrentUserSid;
    // HKEY_USERS' subkeys in order: ".DEFAULT", the SIDs, "<SID>_Classes".
    std::vector<std::pair<std::string, std::shared_ptr<const TRegFile>>> Users;
    // Whether every hive file a hive is read from was read, by THive.
    std::array<bool, kHiveCount> HiveRead{};
    std::vector<std::string> Notes;
};

class TRegistry {
  public:
    TRegistry() = default;
    explicit TRegistry(TOfflineHives hives);
    TRegistry(std::string prefix, bool prefixFound, std::shared_ptr<const TRegFile> system,
              std::shared_ptr<const TRegFile> user, std::shared_ptr<const TRegFile> userDefault,
              std::vector<std::string> notes, std::array<std::string, 3> fileProblems = {});

    // The Wine prefix, or the Windows folder or hive file read.
    const std::string& Prefix() const { return m_prefix; }
    // Read from hive files rather than a Wine prefix.
    bool Offline() const { return m_offline; }
    bool PrefixFound() const { return m_prefixFound; }
    // What the status line should say about the prefix: a missing prefix or file, a file that
    // could not be read, lines that were skipped. Empty when all is well.
    const std::vector<std::string>& Notes() const { return m_notes; }
    std::string StatusText() const;
    const std::string& UserSid() const { return m_sid; }

    // Whether the file was there, could be read and is a Wine registry file.
    bool FileRead(TRegFileRole role) const;
    // Whether every file the hive is read from was read: otherwise the hive is not all there.
    bool HiveRead(THive hive) const;
    // Why the file was not read (missing, unreadable, not a Wine registry file), in the status line's
    // words; empty when it was read or the prefix itself is missing.
    const std::string& FileProblem(TRegFileRole role) const {
        return m_fileProblems[static_cast<std::size_t>(role)];
    }

    const TRegFile* System() const { return m_system.get(); }
    const TRegFile* User() const { return m_user.get(); }
    const TRegFile* UserDefault() const { return m_userDefault.get(); }

    // The hive's direct subkeys, in the order a walk meets them. Empty when the hive's file is
    // missing or its key does not exist.
    std::vector<THiveEntry> HiveSubkeys(THive hive) const;

    // The key at a full path ("HKEY_LOCAL_MACHINE\Software\Wine"; short hive names allowed; any
    // case), following link keys on the way and at the end. A null TKeyRef when there is none.
    // A bare hive name gives its key, except HKEY_USERS, which has none of its own.
    TKeyRef OpenKey(std::string_view path) const;

    // The key a link value names ("\REGISTRY\Machine\System\ControlSet001").
    TKeyRef ResolveLinkTarget(std::string_view target) const;

  private:
    TKeyRef Descend(TKeyRef from, const std::vector<std::string_view>& parts, std::size_t first,
                    int& hops) const;
    TKeyRef FollowLink(TKeyRef key, int& hops) const;
    TKeyRef ResolveTarget(std::string_view target, int& hops) const;
    TKeyRef HiveKey(THive hive, int& hops) const;

    TKeyRef UserKey(std::string_view name) const;

    std::string m_prefix;
    bool m_prefixFound = false;
    bool m_offline = false;
    std::shared_ptr<const TRegFile> m_system, m_user, m_userDefault, m_classes;
    std::vector<std::pair<std::string, std::shared_ptr<const TRegFile>>> m_users;
    std::array<bool, kHiveCount> m_hiveRead{};
    std::vector<std::string> m_notes;
    std::array<std::string, 3> m_fileProblems;
    std::string m_sid;
};

// $WINEPREFIX when set, else ~/.wine.
std::string DefaultWinePrefix();

// Loads the registry of a prefix, parsing each file only when it changed since the last load
// (another inode, size or modification time), so a second search does not read megabytes again.
// It keeps the files of the last prefix loaded.
class TRegistryLoader {
  public:
    std::shared_ptr<const TRegistry> Load(const std::string& prefix);
    // How many files were parsed so far (for tests and the benchmark).
    int FilesParsed() const;

  private:
    struct TCached {
        std::string Path;
        std::uint64_t Device = 0, Inode = 0, Size = 0;
        std::int64_t ModifiedNs = 0;
        std::shared_ptr<const TRegFile> File;
        std::string Error;
    };
    std::shared_ptr<const TRegFile> FileFor(const std::string& path, std::string& error, bool& missing);

    mutable std::mutex m_mutex;
    std::vector<TCached> m_cache;
    int m_parsed = 0;
};

// True when a Wine server runs for this prefix (then volatile keys are missing from the files and
// the rest may be up to 30 s old). The server keeps a lock on <dir>/server-<device>-<inode>/lock,
// <dir> being /tmp/.wine-<uid>, or on Debian's builds the folder named in <prefix>/wineserver.
bool WineServerRunning(const std::string& prefix);
// The folders where that server would keep its socket and lock, most likely first.
std::vector<std::string> WineServerFolders(const std::string& prefix);

// The status line's words for a running server.
extern const char* const kWineServerRunningNote;

}  // namespace corvid

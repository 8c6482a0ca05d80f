/*
 * Builds a registry from hive files on disk, either those of a Windows installation or a single
 * one. LoadWindowsRegistry finds the config folder, lists the profiles named in SOFTWARE, picks a
 * user, then turns the hives into Wine registry text and parses that into the trees of a
 * TRegistry. One text buffer is reused: it is reset to the header before each tree, and ParseText
 * empties it. THiveReading gathers notes and file names, which are taken after the last hive is
 * appended. A hive that cannot be read leaves a note and a false flag and does not stop the load.
 */
#include "platform/registry/offline_registry.h"

#include <dirent.h>
#include <sys/stat.h>

#include <unordered_set>

#include "platform/ascii.h"
#include "platform/registry/hive_file.h"
#include "platform/registry/reg_text.h"

namespace corvid {
namespace {

// Counted from the root of the SOFTWARE hive, so without SOFTWARE in front.
constexpr std::string_view kProfileList = "Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// SIDs of machine and domain accounts start so; built-in service accounts such as S-1-5-18 do not.
constexpr std::string_view kUserSidStart = "S-1-5-21-";

struct TDirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The entry of `folder` named `name` in any letter case ("folder/Name"); the exact name first. Empty
// when there is none.
std::string ChildIgnoringCase(std::string_view folder, std::string_view name) {
    // A lone "/" is kept, since an empty name could not be opened as a folder below.
    if (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
    const std::string base(folder);
    std::string exact = base + "/" + std::string(name);
    struct stat st {};
    if (::stat(exact.c_str(), &st) == 0) return exact;
    std::unique_ptr<DIR, TDirCloser> dir(::opendir(base.c_str()));
    if (!dir) return {};
    // On a case-sensitive disk several names may differ just in case; the first one readdir gives
    // is taken.
    while (const dirent* e = ::readdir(dir.get()))
        if (EqualIgnoringAsciiCase(e->d_name, name)) return base + "/" + e->d_name;
    return {};
}

std::string PathIgnoringCase(std::string path, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        // Without this test a missing folder would make the next lookup start at the file system's
        // root, as an empty path plus "/" and the name.
        if (path.empty()) return {};
        path = ChildIgnoringCase(path, name);
    }
    return path;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A ProfileImagePath ("C:\Users\alice", "%SystemDrive%\Users\alice") as a folder below `root`.
std::string ProfileFolder(const std::string& root, std::string_view imagePath) {
    // The drive letter or leading %variable% is dropped unread and the rest is taken from `root`:
    // both forms above leave \Users\alice.
    if (imagePath.size() >= 2 && imagePath[1] == ':') {
        imagePath.remove_prefix(2);
    } else if (imagePath.starts_with('%')) {
        const std::size_t end = imagePath.find('%', 1);
        if (end == std::string_view::npos) return {};
        imagePath.remove_prefix(end + 1);
    }
    std::string folder = root;
    std::size_t i = 0;
    while (i < imagePath.size()) {
        std::size_t j = imagePath.find('\\', i);
        if (j == std::string_view::npos) j = imagePath.size();
        const std::string_view part = imagePath.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return {};  // nothing outside the installation's folder
        folder = ChildIgnoringCase(folder, part);
        if (folder.empty()) return {};
    }
    return IsFolder(folder) ? folder : std::string();
}

// The hive files read for one registry, and what became of each.
class THiveReading {
  public:
    // Opens a hive; false (with a note) when it is missing or cannot be read.
    bool Open(const std::string& path, std::string_view shownName, THiveFile& hive) {
        std::string error;
        // Listed before the open is tried, so files that turn out unreadable are in the list too.
        if (!path.empty()) m_files.push_back(path);
        if (path.empty()) {
            m_notes.push_back("No " + std::string(shownName) + " in " + m_source + ".");
            return false;
        }
        if (hive.Open(path, error)) return true;
        m_notes.push_back(error + "; it was not read.");
        return false;
    }

    // Appends a hive's lines; false when it was too large to take whole.
    bool Append(const THiveFile& hive, const THiveFile::TTextOptions& options, std::string& text) {
        // A closed hive adds no lines and gives true, so callers keep Open's result as well.
        // Skipped keys also leave the result true; a cut text alone makes it false.
        const THiveFile::TTextResult r = hive.AppendRegText(options, text);
        if (r.Skipped > 0)
            m_notes.push_back(hive.Path() + ": " + std::to_string(r.Skipped) +
                              " key(s) or value(s) could not be read and were skipped.");
        if (r.TooLarge) m_notes.push_back(hive.Path() + " is too large; only a part of it was read.");
        return !r.TooLarge;
    }

    explicit THiveReading(std::string source) : m_source(std::move(source)) {}
    // Moves the list out, so it is to be called once, after the last Open and Append.
    std::vector<std::string> TakeNotes() { return std::move(m_notes); }
    std::vector<std::string> TakeFiles() { return std::move(m_files); }

  private:
    std::string m_source;
    std::vector<std::string> m_notes;
    std::vector<std::string> m_files;
};

// Parses a text made of hives, taking it over: `text` is left empty.
std::shared_ptr<const TRegFile> ParseText(std::string& text) {
    return std::make_shared<const TRegFile>(ParseRegText(std::move(text)));
}

// A link key, as the Wine server writes one: its target in "SymbolicLinkValue" (REG_LINK, UTF-16).
void AppendLinkKey(std::string& text, std::string_view escapedPath, std::uint64_t time,
                   std::string_view target) {
    // `escapedPath` goes into the key line as it is, so its backslashes must be doubled already.
    // `target` has single ones and is written as UTF-16 bytes, low byte first: S becomes 53,00.
    std::string utf16;
    AppendUtf16Le(target, utf16);
    text += '[';
    text += escapedPath;
    text += "] 0\n";
    if (time > 0) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "#time=%llx\n", static_cast<unsigned long long>(time));
        text += buf;
    }
    text += "#link\n\"SymbolicLinkValue\"=hex(6):";
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<unsigned char>(utf16[i]));
        text += buf;
    }
    text += '\n';
}

// SYSTEM's CurrentControlSet (and the current hardware profile in it) exist only while Windows runs:
// they are made here as the links Windows makes.
void AppendSystemLinks(const THiveFile& system, std::string& text) {
    // A hive that already has a key of this name keeps its own.
    if (system.Find("CurrentControlSet") != 0) return;
    const std::optional<std::uint32_t> current = system.DwordValue(system.Find("Select"), "Current");
    // A missing, zero or larger number gives no link, so the name below has exactly three digits:
    // Current = 1 leads to ControlSet001.
    if (!current || *current == 0 || *current > 999) return;
    char set[16];
    std::snprintf(set, sizeof set, "ControlSet%03u", *current);
    const std::size_t setKey = system.Find(set);
    if (setKey == 0) return;
    AppendLinkKey(text, "SYSTEM\\\\CurrentControlSet", system.Timestamp(setKey),
                  std::string("\\REGISTRY\\Machine\\SYSTEM\\") + set);
    // The current hardware profile is the one IDConfigDB names (0001 on nearly every machine).
    const std::optional<std::uint32_t> config =
        system.DwordValue(system.Find(std::string(set) + "\\Control\\IDConfigDB"), "CurrentConfig");
    char number[8];
    // A missing number, or one outside 1 to 9999, falls back to 0001; CurrentConfig = 2 gives
    // 0002.
    std::snprintf(number, sizeof number, "%04u", config && *config > 0 && *config <= 9999 ? *config : 1u);
    const std::string profiles = std::string(set) + "\\Hardware Profiles";
    const std::size_t profile = system.Find(profiles + "\\" + number);
    // The link is made when its target exists and the set has no Current key of its own.
    if (profile != 0 && system.Find(profiles + "\\Current") == 0)
        AppendLinkKey(text, "SYSTEM\\\\" + std::string(set) + "\\\\Hardware Profiles\\\\Current",
                      system.Timestamp(profile), "\\REGISTRY\\Machine\\SYSTEM\\" + profiles + "\\" + number);
}

}  // namespace

std::string FindWindowsConfigFolder(const std::string& root) {
    const std::string folder = PathIgnoringCase(root, {"Windows", "System32", "config"});
    return !folder.empty() && IsFolder(folder) ? folder : std::string();
}

// Opens SOFTWARE for itself and follows the ProfileImagePath of a SID to its folder below `root`.
// A profile whose folder or NTUSER.DAT is not on the disk is left out, while one without
// UsrClass.dat stays, with ClassesHive empty. If SOFTWARE cannot be opened the list is empty and
// the reason is dropped here; LoadWindowsRegistry notes it when it opens the hive itself.
std::vector<TWindowsProfile> WindowsProfiles(const std::string& root, const std::string& configFolder,
                                             bool usersOnly) {
    std::vector<TWindowsProfile> profiles;
    THiveFile software;
    std::string error;
    if (!software.Open(ChildIgnoringCase(configFolder, "SOFTWARE"), error)) return profiles;
    const std::size_t list = software.Find(kProfileList);
    for (const std::string& sid : software.SubkeyNames(list)) {
        if (usersOnly && !sid.starts_with(kUserSidStart)) continue;
        // A profile being replaced leaves "<SID>.bak" behind: that is no user of its own.
        if (sid.empty() || sid.find('.') != std::string::npos) continue;
        const std::optional<std::string> image =
            software.StringValue(software.Find(std::string(kProfileList) + "\\" + sid), "ProfileImagePath");
        if (!image) continue;
        TWindowsProfile p;
        p.Folder = ProfileFolder(root, *image);
        if (p.Folder.empty()) continue;
        p.UserHive = ChildIgnoringCase(p.Folder, "NTUSER.DAT");
        if (p.UserHive.empty()) continue;
        p.Sid = sid;
        p.Name = p.Folder.substr(p.Folder.rfind('/') + 1);
        p.ClassesHive =
            PathIgnoringCase(p.Folder, {"AppData", "Local", "Microsoft", "Windows", "UsrClass.dat"});
        profiles.push_back(std::move(p));
    }
    return profiles;
}

TOfflineLoad LoadWindowsRegistry(const std::string& root, const std::string& user) {
    TOfflineLoad load;
    const std::string config = FindWindowsConfigFolder(root);
    if (config.empty()) {
        load.Error = "No Windows installation in " + root + ": it has no Windows/System32/config folder.";
        return load;
    }
    const std::vector<TWindowsProfile> users = WindowsProfiles(root, config, true);
    // Points into `users`, which has to stay unchanged as long as this is used.
    const TWindowsProfile* chosen = nullptr;
    // A name matches in any ASCII case, a SID exactly; with several matches the last one wins.
    for (const TWindowsProfile& p : users)
        if (EqualIgnoringAsciiCase(p.Name, user) || p.Sid == user) chosen = &p;
    if (user.empty() && users.size() == 1) chosen = &users.front();
    // With no user profiles and no user asked for, the load goes on with an empty current user. A
    // user not found, or several profiles with none named, ends here with the names to choose
    // from.
    if (!chosen && (!user.empty() || users.size() > 1)) {
        load.UserMissing = true;
        load.Error = user.empty() ? "Several user profiles in " + root + ":"
                                  : "No user profile " + user + " in " + root + "; there are:";
        for (const TWindowsProfile& p : users) load.Error += " " + p.Name;
        if (users.empty()) load.Error += " none";
        load.Error += '.';
        return load;
    }

    TOfflineHives hives;
    hives.Source = root;
    THiveReading reading(root);
    THiveFile software, system, sam, security, userDefault;
    // These stay open across the profiles below: SOFTWARE is read twice, and the machine's text is
    // made after the users' hives.
    const bool softwareRead = reading.Open(ChildIgnoringCase(config, "SOFTWARE"), "SOFTWARE", software);
    const bool systemRead = reading.Open(ChildIgnoringCase(config, "SYSTEM"), "SYSTEM", system);
    const bool samRead = reading.Open(ChildIgnoringCase(config, "SAM"), "SAM", sam);
    const bool securityRead = reading.Open(ChildIgnoringCase(config, "SECURITY"), "SECURITY", security);
    bool defaultRead = reading.Open(ChildIgnoringCase(config, "DEFAULT"), "DEFAULT", userDefault);

    std::string text(kRegTextHeader);
    if (defaultRead) {
        text.assign(kRegTextHeader);
        defaultRead = reading.Append(userDefault, {}, text);
        hives.Users.emplace_back(".DEFAULT", ParseText(text));
    }
    // userClassesRead turns false when the chosen user's class hive fails, so a user without such
    // a hive does not count as a failure. currentUserRead starts false and needs a whole
    // NTUSER.DAT.
    bool currentUserRead = false, userClassesRead = true, usersRead = defaultRead;
    std::string userClassesText;
    std::unordered_set<std::string> userClassKeys;
    // Service accounts are taken in this time. It is a new list, so the chosen user is recognised
    // by SID and not by address.
    for (const TWindowsProfile& p : WindowsProfiles(root, config, false)) {
        const bool isChosen = chosen && p.Sid == chosen->Sid;
        THiveFile hive;
        text.assign(kRegTextHeader);
        const bool read = reading.Open(p.UserHive, "NTUSER.DAT", hive) && reading.Append(hive, {}, text);
        usersRead = usersRead && read;
        if (read) hives.Users.emplace_back(p.Sid, ParseText(text));
        hive.Close();
        if (isChosen && read) {
            currentUserRead = true;
            // Shares the tree just added under the SID, so both places show the same data without
            // a second parse.
            hives.CurrentUser = hives.Users.back().second;
            hives.CurrentUserSid = p.Sid;
        }
        if (p.ClassesHive.empty()) continue;
        THiveFile classes;
        text.assign(kRegTextHeader);
        // Key paths are collected for the chosen user alone: they decide which values of
        // SOFTWARE's Classes are left out further down.
        const bool classesRead =
            reading.Open(p.ClassesHive, "UsrClass.dat", classes) &&
            reading.Append(classes, {.KeysWritten = isChosen ? &userClassKeys : nullptr}, text);
        usersRead = usersRead && classesRead;
        if (!classesRead) {
            if (isChosen) userClassesRead = false;
            continue;
        }
        classes.Close();
        // Copied before ParseText empties the buffer, and without the header, as it is appended to
        // a text that already has one.
        if (isChosen) userClassesText = text.substr(kRegTextHeader.size());
        hives.Users.emplace_back(p.Sid + "_Classes", ParseText(text));
    }
    // The user's classes come last: where both hives have a key, its values are the user's, as
    // Windows shows them.
    text.assign(kRegTextHeader);
    // Keys the user has too still get their lines here, but no values. This goes past `reading`:
    // SOFTWARE is appended whole further down, and its skipped keys would otherwise be noted
    // twice.
    if (softwareRead)
        software.AppendRegText({.From = "Classes", .ValuesGivenElsewhere = &userClassKeys}, text);
    text += userClassesText;
    userClassesText.clear();
    // clear alone keeps the memory; this asks for its return before the parse needs more.
    userClassesText.shrink_to_fit();
    hives.Classes = ParseText(text);

    // The machine's text is parsed with its hive files closed: their mappings are no longer needed.
    text.assign(kRegTextHeader);
    bool machineWhole = reading.Append(software, {.Mount = "SOFTWARE"}, text);
    // Append stands to the left of machineWhole, so a cut SOFTWARE does not keep the later hives
    // from being added.
    machineWhole = reading.Append(system, {.Mount = "SYSTEM"}, text) && machineWhole;
    // Looks keys up in SYSTEM, so it has to come before the hives are closed.
    if (systemRead) AppendSystemLinks(system, text);
    machineWhole = reading.Append(sam, {.Mount = "SAM"}, text) && machineWhole;
    machineWhole = reading.Append(security, {.Mount = "SECURITY"}, text) && machineWhole;
    for (THiveFile* hive : {&software, &system, &sam, &security, &userDefault}) hive->Close();
    hives.Machine = ParseText(text);
    std::vector<std::string> notes = reading.TakeNotes();
    if (!chosen) notes.push_back("No user profile in " + root + ": HKEY_CURRENT_USER is empty.");

    // machineWhole tells of cut text alone and stays true for a hive that did not open, hence the
    // separate read flags.
    const bool machineRead = softwareRead && systemRead && samRead && securityRead && machineWhole;
    hives.HiveRead[static_cast<std::size_t>(THive::LocalMachine)] = machineRead;
    // The machine's hives share one text and one flag for a cut, so a cut in SAM marks
    // CurrentConfig and ClassesRoot as not read too.
    hives.HiveRead[static_cast<std::size_t>(THive::CurrentConfig)] = systemRead && machineWhole;
    hives.HiveRead[static_cast<std::size_t>(THive::ClassesRoot)] =
        softwareRead && machineWhole && userClassesRead;
    hives.HiveRead[static_cast<std::size_t>(THive::CurrentUser)] = currentUserRead;
    hives.HiveRead[static_cast<std::size_t>(THive::Users)] = usersRead;
    hives.Notes = std::move(notes);
    load.Files = reading.TakeFiles();
    load.Registry = std::make_shared<const TRegistry>(std::move(hives));
    return load;
}

TOfflineLoad LoadHiveFileRegistry(const std::string& file) {
    TOfflineLoad load;
    // Set before the open, so a failed load still names its file; Registry is then left unset.
    load.Files = {file};
    THiveFile hive;
    if (!hive.Open(file, load.Error)) {
        load.Error += '.';
        return load;
    }
    THiveReading reading(file);
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole string is the name.
    std::string name = file.substr(file.rfind('/') + 1);
    // The name becomes one key below HKEY_LOCAL_MACHINE; a backslash in it would make a path of
    // several keys.
    if (name.empty() || name.find('\\') != std::string::npos) name = "HIVE";
    std::string text(kRegTextHeader);
    TOfflineHives hives;
    hives.Source = file;
    // The other roots are empty here but count as read; LocalMachine alone turns false, when the
    // hive's text was cut.
    hives.HiveRead.fill(true);
    hives.HiveRead[static_cast<std::size_t>(THive::LocalMachine)] =
        reading.Append(hive, {.Mount = name}, text);
    hive.Close();
    hives.Machine = ParseText(text);
    hives.Notes = reading.TakeNotes();
    load.Registry = std::make_shared<const TRegistry>(std::move(hives));
    return load;
}

}  // namespace corvid

/*
 * Turns a check of a folder, a hive file or an already loaded registry into a message for the
 * user, where an empty string means that nothing is wrong. The folder and file checks look at the
 * disk when they are called. The check of a loaded registry touches no file itself and asks the
 * registry object what it managed to read.
 */
#include "registry/source_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/registry/hive_file.h"
#include "platform/registry/offline_registry.h"

namespace corvid {
namespace {

// stat follows symbolic links, so a link to a regular file passes, while a folder of that name
// does not.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string PrefixFolderProblem(const std::string& folder) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "\"" + folder + "\" is not a folder that can be read.";
    // The check above has ruled out an empty folder, which back() needs. Both "/p" and "/p/"
    // become "/p/".
    const std::string base = folder.back() == '/' ? folder : folder + '/';
    std::vector<std::string_view> missing;
    for (TRegFileRole role : {TRegFileRole::System, TRegFileRole::User})
        if (!IsRegularFile(base + std::string(RegFileName(role)))) missing.push_back(RegFileName(role));
    if (missing.empty()) return {};
    std::string text = "\"" + folder + "\" is not a Wine prefix: it has no ";
    text += missing[0];
    // The loop tries two roles, so at most two names are missing, and they appear in its order:
    // "it has no system.reg and no user.reg".
    if (missing.size() > 1) text += " and no " + std::string(missing[1]);
    return text + ". Choose the folder that holds system.reg and user.reg (~/.wine by default).";
}

std::string WindowsFolderProblem(const std::string& folder) {
    if (!FindWindowsConfigFolder(folder).empty()) return {};
    return "\"" + folder +
           "\" holds no Windows installation: it has no Windows/System32/config folder. Choose the folder "
           "that holds the Windows folder (the top of the Windows partition, backup or disk image).";
}

// Opens the file as a trial; the hive object is local and goes away on return.
std::string HiveFileProblem(const std::string& file) {
    THiveFile hive;
    std::string error;
    if (hive.Open(file, error)) return {};
    return error + ". Choose a hive file such as SOFTWARE, SYSTEM, NTUSER.DAT or UsrClass.dat.";
}

std::string UnsearchedHivesText(const TRegistry& registry, std::span<const THive> hives) {
    if (registry.Offline()) {
        // The hives' notes name each hive file that was missing or could not be read whole.
        if (std::all_of(hives.begin(), hives.end(), [&](THive h) { return registry.HiveRead(h); })) return {};
        // The notes are added whole, not filtered by the hives asked for.
        std::string text = "The registry of " + registry.Prefix() + " could not be searched in full:";
        for (const std::string& note : registry.Notes()) text += "\n" + note;
        return text;
    }
    const std::string head =
        "The registry of the Wine prefix " + registry.Prefix() + " could not be searched";
    // With no folder there is nothing to list file by file, so this answer comes first, whatever
    // hives were passed.
    if (!registry.PrefixFound()) return head + ": the folder does not exist or cannot be read.";
    std::vector<TRegFileRole> unread;
    // Hives may share a file, so each role is added once, in the order it is first met.
    for (THive hive : hives)
        for (TRegFileRole role : HiveFiles(hive))
            if (!registry.FileRead(role) && std::find(unread.begin(), unread.end(), role) == unread.end())
                unread.push_back(role);
    if (unread.empty()) return {};
    std::string text = head + " in full:";
    for (TRegFileRole role : unread) {
        const std::string& problem = registry.FileProblem(role);
        text += "\n" + (problem.empty() ? std::string(RegFileName(role)) + " was not read." : problem);
    }
    return text;
}

}  // namespace corvid

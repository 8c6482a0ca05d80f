/*
 * Words the reasons why a Wine prefix cannot be searched. One function tests a folder on disk
 * without needing a registry object; the other asks a TRegistry which files behind the given hives
 * were not read. Both return an empty string when there is nothing to report.
 */
#include "registry/prefix_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace corvid {
namespace {

bool IsRegularFile(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts. The file is not opened, so
    // its contents play no part.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string PrefixFolderProblem(const std::string& folder) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "\"" + folder + "\" is not a folder that can be read.";
    const std::string base = folder.back() == '/' ? folder : folder + '/';
    std::vector<std::string_view> missing;
    for (TRegFileRole role : {TRegFileRole::System, TRegFileRole::User})
        if (!IsRegularFile(base + std::string(RegFileName(role)))) missing.push_back(RegFileName(role));
    if (missing.empty()) return {};
    std::string text = "\"" + folder + "\" is not a Wine prefix: it has no ";
    text += missing[0];
    // Two roles are checked, so these two entries cover the whole list.
    if (missing.size() > 1) text += " and no " + std::string(missing[1]);
    return text + ". Choose the folder that holds system.reg and user.reg (~/.wine by default).";
}

std::string UnsearchedHivesText(const TRegistry& registry, std::span<const THive> hives) {
    const std::string head =
        "The registry of the Wine prefix " + registry.Prefix() + " could not be searched";
    if (!registry.PrefixFound()) return head + ": the folder does not exist or cannot be read.";
    std::vector<TRegFileRole> unread;
    // Hives may share a file; the search through `unread` names it once, in the order first met.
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

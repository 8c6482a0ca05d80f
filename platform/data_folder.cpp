/*
 * Works out the user's base folder from the environment, then from the password database, and
 * tries to create the program's own folder beneath it.
 */
#include "platform/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corvid {
namespace {

std::string ApplicationDataFolder() {
    // Relative values are to be ignored, as the base-directory rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return {};
    return std::string(home) + "/.local/share";
}

}  // namespace

TDataFolder ResolveDataFolder() {
    TDataFolder result;
    std::string base = ApplicationDataFolder();
    // An empty base gets no slash: "/" would turn the relative "Corvid+/" into a folder at the
    // root.
    if (!base.empty() && base.back() != '/') base += '/';
    result.Path = base + "Corvid+/";
    struct stat st {};
    // stat follows symbolic links, so a link to a folder is accepted as it is.
    if (stat(result.Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return result;
    if (mkdir(result.Path.c_str(), 0700) != 0 && errno != EEXIST)
        result.Error = "Cannot create the folder " + result.Path + ": " + std::strerror(errno);
    return result;
}

}  // namespace corvid

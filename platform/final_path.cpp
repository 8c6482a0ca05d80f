#include "platform/final_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/unique_fd.h"

namespace corvid {

bool FinalFolderPath(const std::string& folder, std::string& target) {
    target.clear();
    ssize_t n = 0;
    char buf[PATH_MAX + 1];
    {
        const TUniqueFd fd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!fd.IsOpen()) return false;
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd.Get());
        n = readlink(link, buf, PATH_MAX);
    }
    if (n > 0) {
        std::string_view path(buf, static_cast<std::size_t>(n));
        // A folder removed while it was open reads back with this suffix: it is no longer a place.
        if (path.size() > 10 && path.substr(path.size() - 10) == " (deleted)") return false;
        if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        target.assign(path);
        return true;
    }
    // No /proc: the C library can still resolve the links.
    char* real = realpath(folder.c_str(), nullptr);
    if (!real) return false;
    target = real;
    std::free(real);
    if (target.size() > 1 && target.back() == '/') target.pop_back();
    return !target.empty();
}

}  // namespace corvid

#include "platform/remove_file.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path_open.h"

namespace corvid {

int RemoveFile(const std::string& path) {
    if (path.size() < PATH_MAX) return ::unlink(path.c_str()) == 0 ? 0 : errno;
    const TParentFolder parent = OpenParentFolder(path);
    if (parent.Fd < 0) return errno;
    const int error = ::unlinkat(parent.Fd, path.c_str() + parent.NameAt, 0) == 0 ? 0 : errno;
    ::close(parent.Fd);
    return error;
}

}  // namespace corvid

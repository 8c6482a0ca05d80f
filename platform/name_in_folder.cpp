#include "platform/name_in_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path_open.h"

namespace corvid {

TNameInFolder::TNameInFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        m_folder.Reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        m_name = path;
    } else {
        m_folder.Reset(OpenPath(AT_FDCWD, slash == 0 ? std::string("/") : path.substr(0, slash),
                                O_PATH | O_DIRECTORY | O_CLOEXEC));
        m_name = path.substr(slash + 1);
    }
    m_error = m_folder.IsOpen() ? 0 : errno;
}

TNameInFolder TFolderOpener::Open(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && m_fd.IsOpen() && path.compare(0, slash + 1, m_folder) == 0) {
        const int copy = ::fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0);
        return {TUniqueFd(copy), path.substr(slash + 1), copy < 0 ? errno : 0};
    }
    TNameInFolder entry(path);
    m_fd = TUniqueFd(entry.Valid() && slash != std::string::npos ? ::fcntl(entry.Folder(), F_DUPFD_CLOEXEC, 0)
                                                                 : -1);
    m_folder = m_fd.IsOpen() ? path.substr(0, slash + 1) : std::string();
    return entry;
}

}  // namespace corvid

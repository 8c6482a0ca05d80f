#include "platform/name_in_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path_open.h"

namespace corvid {

TNameInFolder::TNameInFolder(const std::string& path) {
    const TParentFolder parent = OpenParentFolder(path);
    m_error = parent.Fd < 0 ? errno : 0;
    m_folder = TUniqueFd(parent.Fd);
    m_name = path.substr(parent.NameAt);
}

TNameInFolder TFolderOpener::Open(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && m_fd.Valid() && path.compare(0, slash + 1, m_folder) == 0) {
        const int copy = ::fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0);
        return {TUniqueFd(copy), path.substr(slash + 1), copy < 0 ? errno : 0};
    }
    TNameInFolder entry(path);
    m_fd = TUniqueFd(entry.Valid() && slash != std::string::npos ? ::fcntl(entry.Folder(), F_DUPFD_CLOEXEC, 0)
                                                                 : -1);
    m_folder = m_fd.Valid() ? path.substr(0, slash + 1) : std::string();
    return entry;
}

}  // namespace corvid

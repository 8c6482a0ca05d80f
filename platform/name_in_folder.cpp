/*
 * Splits a path at its last "/" and opens the folder part, which entries of the same folder then
 * share through a shared_ptr.
 */
#include "platform/name_in_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path_open.h"

namespace corvid {

TNameInFolder::TNameInFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    TUniqueFd folder;
    if (slash == std::string::npos) {
        folder.Reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        m_name = path;
    } else {
        folder.Reset(OpenPath(AT_FDCWD, slash == 0 ? std::string("/") : path.substr(0, slash),
                              O_PATH | O_DIRECTORY | O_CLOEXEC));
        m_name = path.substr(slash + 1);
    }
    // errno is read before make_shared, whose allocation could change it.
    m_error = folder.IsOpen() ? 0 : errno;
    m_folder = std::make_shared<const TUniqueFd>(std::move(folder));
}

TNameInFolder TFolderOpener::Open(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The key keeps its "/": after "/a/b/x" it is "/a/b/", which "/a/b/y" matches and "/a/bc/y"
    // does not.
    if (slash != std::string::npos && m_fd && path.compare(0, slash + 1, m_folder) == 0)
        return {m_fd, path.substr(slash + 1), 0};
    TNameInFolder entry(path);
    const bool keep = entry.Valid() && slash != std::string::npos;
    // A failed open or a bare name empties the cache, so a hit can report error 0.
    m_fd = keep ? entry.m_folder : nullptr;
    m_folder = keep ? path.substr(0, slash + 1) : std::string();
    return entry;
}

}  // namespace corvid

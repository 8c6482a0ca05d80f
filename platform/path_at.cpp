#include "platform/path_at.h"

#include <fcntl.h>
#include <limits.h>

#include "platform/path_open.h"

namespace corvid {

TPathAt::TPathAt(const std::string& path) : m_name(path.c_str()) {
    if (path.size() < PATH_MAX) {
        m_open = true;
        return;
    }
    const std::size_t slash = path.rfind('/');
    // A single name that long cannot exist: its open fails with ENAMETOOLONG as it should.
    if (slash == std::string::npos) {
        m_open = true;
        return;
    }
    m_folder.Reset(OpenPath(AT_FDCWD, slash == 0 ? std::string("/") : path.substr(0, slash),
                            O_PATH | O_DIRECTORY | O_CLOEXEC));
    m_name = path.c_str() + slash + 1;
    m_open = m_folder.IsOpen();
}

int TPathAt::Folder() const {
    return m_folder.IsOpen() ? m_folder.Get() : AT_FDCWD;
}

}  // namespace corvid

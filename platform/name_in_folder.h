#pragma once
// A path's last name with its folder opened (O_PATH), so that several steps on one file walk its
// path once: each later call is one short lookup relative to the folder. Paths of any length.

#include <memory>
#include <string>
#include <utility>

#include "platform/unique_fd.h"

namespace corvid {

class TNameInFolder {
  public:
    explicit TNameInFolder(const std::string& path);
    // The folder is shared with whoever else holds it (a TFolderOpener): no descriptor is copied.
    TNameInFolder(std::shared_ptr<const TUniqueFd> folder, std::string name, int error)
        : m_folder(std::move(folder)), m_name(std::move(name)), m_error(error) {}

    // False when the folder could not be opened (Error() says why).
    bool Valid() const { return m_folder && m_folder->IsOpen(); }
    int Error() const { return m_error; }
    int Folder() const { return m_folder ? m_folder->Get() : -1; }
    const char* Name() const { return m_name.c_str(); }

  private:
    friend class TFolderOpener;
    std::shared_ptr<const TUniqueFd> m_folder;
    std::string m_name;
    int m_error = 0;
};

// Opens the folders of paths and keeps the last one open: files of one folder taken one after
// another cost one walk down their path (in a deep tree a walk looks up a dozen names), and share its
// descriptor.
class TFolderOpener {
  public:
    TNameInFolder Open(const std::string& path);

  private:
    std::string m_folder;  // the path of the folder open as m_fd, with its "/"
    std::shared_ptr<const TUniqueFd> m_fd;
};

}  // namespace corvid

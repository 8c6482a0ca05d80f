#pragma once
// A path of any length as a folder to open from and a name in it, for the *at() system calls. The
// kernel refuses a path of PATH_MAX (4,096) bytes or more in one call, but a walk lists such files all
// the same: a short path stays whole beside AT_FDCWD, a longer one gets its folder opened step by
// step (OpenPath) and is named by its last part.

#include <string>

#include "platform/unique_fd.h"

namespace corvid {

class TPathAt {
  public:
    // `path` must outlive this object: Name() points into it.
    explicit TPathAt(const std::string& path);

    // False when the folder of a long path could not be opened (errno says why).
    bool IsOpen() const { return m_open; }
    // AT_FDCWD or the open folder.
    int Folder() const;
    const char* Name() const { return m_name; }

  private:
    TUniqueFd m_folder;
    const char* m_name = nullptr;
    bool m_open = false;
};

}  // namespace corvid

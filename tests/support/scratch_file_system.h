#pragma once
// A file system of a chosen type made on a loop file and mounted for one test (XFS with reflink,
// btrfs): for behaviour the temporary folder's own file system may not have. Needs root and the
// file system's tools; where mounting is not allowed, Mounted() is false and Why() says so.

#include <string>
#include <vector>

namespace corvid::test {

class ScratchFileSystem {
  public:
    // `type`: "xfs" (made with reflink=1), "btrfs" or "ext4"; `options` go to its mkfs as well.
    explicit ScratchFileSystem(const std::string& type, const std::vector<std::string>& options = {});
    ~ScratchFileSystem();
    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    // The mount point, ending in "/".
    const std::string& Root() const { return m_root; }

  private:
    std::string m_folder;  // holds the image and the mount point
    std::string m_root;
    bool m_mounted = false;
    std::string m_why;
};

// Runs a program with its arguments (no shell), its output discarded; its exit status, or -1 when it
// could not be started or did not end by itself.
int RunProgram(const std::vector<std::string>& argv);

}  // namespace corvid::test

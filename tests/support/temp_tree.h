#pragma once
// One temporary folder tree per test: files with chosen bytes and times, folders, links, FIFOs and
// unreadable entries. Removed again when the test ends.

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace corvid::test {

class TempTree {
  public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root folder, ending in "/".
    const std::string& Root() const { return m_root; }
    // Root() + relative path.
    std::string Path(std::string_view rel) const;

    // Creates the file (and its parent folders) with the bytes given; mtime 0 keeps "now".
    std::string File(std::string_view rel, std::string_view bytes = {}, std::time_t mtime = 0);
    std::string Dir(std::string_view rel);
    std::string Symlink(std::string_view rel, std::string_view target);
    std::string Fifo(std::string_view rel);
    // Takes every permission away (a folder can then not be listed, a file not read).
    std::string Unreadable(std::string_view rel);
    void SetTimes(std::string_view rel, std::time_t atime, std::time_t mtime);
    // Makes `levels` nested folders below `rel` (made too), each named `name`, without ever using a
    // path longer than one name: the result may be longer than the 4,096 bytes the kernel takes in
    // one path. Returns the full path of the deepest folder, ending in "/".
    std::string DeepFolders(std::string_view rel, int levels, std::string_view name);
    // Writes a file into a folder whose path may be of any length (as DeepFolders gives it).
    void FileAtAnyDepth(const std::string& folder, std::string_view name, std::string_view bytes);

  private:
    std::string m_root;
};

// Runs `fn` where permissions bind: as root (CI runs as root, and root reads every file) it runs in a
// child process that has given up root; otherwise in place. Returns fn's result (0 to 255), or -1
// when the child could not be run.
int RunUnprivileged(const std::function<int()>& fn);

// A local time as time_t, for file times chosen by date.
std::time_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace corvid::test

#pragma once
// Watches chosen folders with inotify, on a budget: the watches are a per-user resource that other
// programs (editors, file managers, build tools) need too, so the index never takes more than a quarter
// of fs.inotify.max_user_watches. The folders not watched are caught up by their modification times.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/unique_fd.h"

namespace corvid {

// What a read of the events names.
struct TWatchEvents {
    std::vector<std::string> Folders;  // folders whose entries changed (full paths ending in "/")
    bool Overflow = false;             // events were lost: catch up
};

class TInotifyWatcher {
  public:
    // A quarter of fs.inotify.max_user_watches (8,192 by the kernel's default when it cannot be read).
    static std::size_t DefaultBudget();

    explicit TInotifyWatcher(std::size_t budget) : m_budget(budget) {}

    // Opens the inotify instance; false with the reason in `error`.
    bool Open(std::string& error);
    int Fd() const { return m_fd.Get(); }

    // Watches the folders in the order given until the budget is spent; a folder watched already
    // costs nothing. Returns how many are watched now.
    std::size_t Watch(const std::vector<std::string>& folders);
    std::size_t Watched() const { return m_paths.size(); }

    // Reads the events waiting (without blocking).
    TWatchEvents Read();

  private:
    void Forget(int wd);
    void ForgetBelow(const std::string& folder);

    std::size_t m_budget;
    TUniqueFd m_fd;
    std::unordered_map<int, std::string> m_paths;
    std::unordered_map<std::string, int> m_watches;
};

}  // namespace corvid

#include "engine/folder_prefetch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path_open.h"
#include "platform/unique_fd.h"

namespace corvid {
namespace {

// Requests waiting at most: a deep walk moves on faster than a helper reads, and a request the walk has
// passed is of no use.
constexpr std::size_t kMaxWaiting = 1024;
// Subfolders of a folder read ahead are read too, this many levels down.
constexpr int kLookDeeper = 1;

}  // namespace

TFolderPrefetch::TFolderPrefetch(unsigned threads, bool statEntries) : m_statEntries(statEntries) {
    m_threads.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) m_threads.emplace_back([this] { Work(); });
}

TFolderPrefetch::~TFolderPrefetch() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_requests.clear();
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

void TFolderPrefetch::Ahead(std::vector<std::string> folders) {
    if (folders.empty()) return;
    {
        std::lock_guard lock(m_mutex);
        // The walk enters these before anything asked for earlier: they go first, in their order.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            m_requests.push_front({std::move(*it), 0});
        while (m_requests.size() > kMaxWaiting) m_requests.pop_back();
    }
    m_ready.notify_all();
}

void TFolderPrefetch::Work() {
    for (;;) {
        TRequest request;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
            if (m_stopping) return;
            request = std::move(m_requests.front());
            m_requests.pop_front();
        }
        Read(request);
    }
}

void TFolderPrefetch::Read(const TRequest& request) {
    TUniqueFd fd(OpenPath(AT_FDCWD, request.Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.IsOpen()) return;
    std::vector<std::string> deeper;
    alignas(dirent64) char buffer[32 * 1024];
    for (;;) {
        const ssize_t n = getdents64(fd.Get(), buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            // Never follows a link, never waits on an automount: only what the walk reads anyway.
            if (m_statEntries) {
                struct stat st {};
                (void)fstatat(fd.Get(), name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT);
            }
            if (entry->d_type == DT_DIR && request.Depth < kLookDeeper)
                deeper.push_back(request.Folder + name + "/");
        }
    }
    if (deeper.empty()) return;
    {
        std::lock_guard lock(m_mutex);
        // Behind what the walk asked for itself: those come sooner.
        for (std::string& folder : deeper)
            if (m_requests.size() < kMaxWaiting) m_requests.push_back({std::move(folder), request.Depth + 1});
    }
    m_ready.notify_all();
}

}  // namespace corvid

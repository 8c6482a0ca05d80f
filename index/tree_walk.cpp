#include "index/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "index/entry_stat.h"
#include "platform/path_open.h"
#include "platform/prefault.h"

namespace corvid {
namespace {

// Memory for the listings of one thread: large pieces handed out in order and freed together when the
// walk is over (a million entries would otherwise be a hundred thousand vectors of each kind).
class TArena {
  public:
    template <class T>
    T* Array(std::size_t count) {
        static_assert(alignof(T) <= kAlign);
        return static_cast<T*>(Take(count * sizeof(T)));
    }

  private:
    static constexpr std::size_t kAlign = 8;
    static constexpr std::size_t kPiece = std::size_t{1} << 20;

    void* Take(std::size_t bytes) {
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (bytes > kPiece / 4) {
            // A large folder's arrays get a piece of their own; the current one goes on.
            m_pieces.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
            PrefaultForWrite(m_pieces.back().get(), bytes);
            return m_pieces.back().get();
        }
        if (bytes > m_left) {
            m_pieces.push_back(std::make_unique_for_overwrite<std::byte[]>(kPiece));
            PrefaultForWrite(m_pieces.back().get(), kPiece);
            m_at = m_pieces.back().get();
            m_left = kPiece;
        }
        void* at = m_at;
        m_at += bytes;
        m_left -= bytes;
        return at;
    }

    std::vector<std::unique_ptr<std::byte[]>> m_pieces;
    std::byte* m_at = nullptr;
    std::size_t m_left = 0;
};

// What each walking thread keeps to itself.
struct TThread {
    TArena Arena;
    TListedFolder Listing;  // the folder being listed, its room kept from one to the next
    // The device of the last folder listed, and whether its reads of a folder go to the end.
    std::uint64_t Device = ~std::uint64_t{0};
    bool ShortReadEnds = false;
};

// An open folder that subfolders still to be opened need; the last of them closes it.
struct TOpenFolder {
    int Fd = -1;
    std::atomic<std::uint32_t> Users{0};
};

enum class TFolderState : std::uint8_t {
    Waiting,   // not reached (the walk was cancelled first)
    Listed,    // its entries are there
    Unlisted,  // a folder, but not listed: unreadable, or a file system the index stays out of
    Gone,      // vanished before it was opened: its entry leaves the parent's block
    NoFolder,  // no folder any more: its entry stays, as what it is now
};

// One folder of the walk, as its listing left it.
struct TWalkFolder {
    TWalkFolder* Parent = nullptr;
    TOpenFolder* ParentOpen = nullptr;  // the parent's descriptor to open this one from; none: by path
    std::uint32_t EntryInParent = 0;    // its entry in the parent's block; for a root, the root's number
    TFolderState State = TFolderState::Waiting;
    std::int64_t Modified = 0;
    std::uint64_t Device = 0;
    std::uint32_t Count = 0;
    // NameOffset into Names, where each name ends in a NUL; an entry to walk into has Folder = its
    // place among the children.
    TIndexEntry* Entries = nullptr;
    TIndexDetails* Details = nullptr;
    const char* Names = nullptr;
    TWalkFolder* Children = nullptr;

    const char* Name() const { return Parent->Names + Parent->Entries[EntryInParent].NameOffset; }
};

// Descriptors kept open for subfolders at most (a deep tree walked on every core needs a few dozen),
// and never more than a quarter of what the process may open, so the walk never runs out of them;
// past it, a folder is closed once listed and its subfolders are opened by their paths.
int MaxOpenFolders() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 256;
    return static_cast<int>(std::min<rlim_t>(256, limit.rlim_cur / 4));
}

// What the threads share: the pending folders handed out, and when the walk is over.
class TWalkShare {
  public:
    explicit TWalkShare(unsigned workers) : m_workers(workers) {}

    // Blocks until there is a folder to take into `local` (true) or the walk is over (false).
    bool Take(std::vector<TWalkFolder*>& local) {
        std::unique_lock lock(m_mutex);
        ++m_idle;
        Idle.store(m_idle, std::memory_order_relaxed);
        while (m_pending.empty() && !m_over) {
            if (m_idle == m_workers) {
                // Nobody holds a folder any more: nothing can come.
                m_over = true;
                m_ready.notify_all();
                break;
            }
            m_ready.wait(lock);
        }
        if (m_pending.empty()) return false;
        --m_idle;
        Idle.store(m_idle, std::memory_order_relaxed);
        local.push_back(m_pending.back());
        m_pending.pop_back();
        return true;
    }

    // Hands the older half of `local` (the folders nearest the roots, the largest parts of the walk left)
    // to the threads waiting.
    void Give(std::vector<TWalkFolder*>& local) {
        const std::size_t half = local.size() / 2;
        {
            std::lock_guard lock(m_mutex);
            m_pending.insert(m_pending.end(), local.begin(),
                             local.begin() + static_cast<std::ptrdiff_t>(half));
        }
        local.erase(local.begin(), local.begin() + static_cast<std::ptrdiff_t>(half));
        m_ready.notify_all();
    }

    // Ends the walk early; the folders pending are returned to be let go.
    std::vector<TWalkFolder*> Stop() {
        std::lock_guard lock(m_mutex);
        m_over = true;
        m_ready.notify_all();
        return std::exchange(m_pending, {});
    }

    std::atomic<unsigned> Idle{0};  // threads waiting for a folder: read without the lock, as a hint

  private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<TWalkFolder*> m_pending;
    unsigned m_workers;
    unsigned m_idle = 0;
    bool m_over = false;
};

class TTreeWalk {
  public:
    TTreeWalk(const std::vector<std::string>& roots, const TFolderReader& reader,
              const TIndexWalkOptions& options)
        : m_roots(roots),
          m_reader(reader),
          m_options(options),
          m_threads(
              std::max(1u, options.Threads != 0 ? options.Threads : std::thread::hardware_concurrency())),
          m_share(m_threads),
          m_perThread(m_threads),
          m_rootFolders(roots.size()) {}

    TNameIndex Run() {
        std::vector<TWalkFolder*> first;
        for (std::size_t r = m_roots.size(); r-- > 0;) {
            m_rootFolders[r].EntryInParent = static_cast<std::uint32_t>(r);
            first.push_back(&m_rootFolders[r]);
        }
        {
            std::vector<std::jthread> helpers;
            for (unsigned t = 1; t < m_threads; ++t) helpers.emplace_back([this, t] { Work(t, {}); });
            Work(0, std::move(first));
        }
        for (TWalkFolder* folder : m_share.Stop()) LetGo(*folder);
        if (m_failure) std::rethrow_exception(m_failure);
        return LaidOut(std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count());
    }

  private:
    void Work(unsigned thread, std::vector<TWalkFolder*> local) {
        try {
            while (!local.empty() || m_share.Take(local)) {
                TWalkFolder* folder = local.back();
                local.pop_back();
                if (Cancelled()) {
                    LetGo(*folder);
                    continue;
                }
                Visit(*folder, m_perThread[thread], local);
                if (local.size() >= 2 && m_share.Idle.load(std::memory_order_relaxed) != 0)
                    m_share.Give(local);
            }
        } catch (...) {
            {
                std::lock_guard lock(m_failureMutex);
                if (!m_failure) m_failure = std::current_exception();
            }
            m_failed = true;
            for (TWalkFolder* folder : local) LetGo(*folder);
            for (TWalkFolder* folder : m_share.Stop()) LetGo(*folder);
        }
    }

    bool Cancelled() const {
        return m_failed.load(std::memory_order_relaxed) ||
               (m_options.Cancel && m_options.Cancel->load(std::memory_order_relaxed));
    }

    // A folder that will not be visited: its parent's descriptor no longer waits for it.
    void LetGo(TWalkFolder& folder) {
        Release(folder.ParentOpen);
        folder.ParentOpen = nullptr;
    }

    void Release(TOpenFolder* open) {
        if (open && open->Users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            ::close(open->Fd);
            m_openFolders.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    std::string PathOf(const TWalkFolder& folder) const {
        if (!folder.Parent) return m_roots[folder.EntryInParent];
        std::string path = PathOf(*folder.Parent);
        path.append(folder.Name()).push_back('/');
        return path;
    }

    void Visit(TWalkFolder& folder, TThread& thread, std::vector<TWalkFolder*>& local) {
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        int fd = -1;
        if (!folder.Parent)
            fd = OpenPath(AT_FDCWD, m_roots[folder.EntryInParent], kFlags);
        else if (folder.ParentOpen)
            fd = ::openat(folder.ParentOpen->Fd, folder.Name(), kFlags | O_NOFOLLOW);
        else
            fd = OpenPath(AT_FDCWD, PathOf(folder), kFlags | O_NOFOLLOW);
        const int error = errno;
        if (fd < 0) {
            Unopened(folder, error);
            LetGo(folder);
            return;
        }
        LetGo(folder);
        if (folder.Parent) {
            TIndexEntry& entry = folder.Parent->Entries[folder.EntryInParent];
            const TEntryStat stat = StatOpenFolder(fd, folder.Name(), folder.Device, folder.Modified);
            entry.Attr = stat.Attr;
            folder.Parent->Details[folder.EntryInParent] = stat.Details;
        } else {
            StatOpenFolder(fd, {}, folder.Device, folder.Modified);
        }
        if (m_reader.StaysOut(fd, folder.Device, folder.Parent ? folder.Parent->Device : 0)) {
            folder.State = TFolderState::Unlisted;
            ::close(fd);
            return;
        }
        if (folder.Device != thread.Device) {
            thread.Device = folder.Device;
            thread.ShortReadEnds = TFolderReader::ReadsToTheEnd(fd);
        }
        TFolderReader::List(fd, thread.Listing,
                            {.DeferFolders = true, .ShortReadEnds = thread.ShortReadEnds});
        const std::uint32_t children = Keep(folder, thread.Arena, thread.Listing);
        folder.State = TFolderState::Listed;
        m_folders.fetch_add(1, std::memory_order_relaxed);
        m_entries.fetch_add(folder.Count, std::memory_order_relaxed);
        m_nameBytes.fetch_add(thread.Listing.Names.size(), std::memory_order_relaxed);
        if (m_options.Progress) {
            m_options.Progress->Folders.fetch_add(1, std::memory_order_relaxed);
            m_options.Progress->Entries.fetch_add(folder.Count, std::memory_order_relaxed);
        }
        if (children == 0) {
            ::close(fd);
            return;
        }
        TOpenFolder* open = nullptr;
        if (m_openFolders.fetch_add(1, std::memory_order_relaxed) < m_maxOpenFolders) {
            open = new (thread.Arena.Array<TOpenFolder>(1)) TOpenFolder{.Fd = fd};
            open->Users.store(children, std::memory_order_relaxed);
        } else {
            m_openFolders.fetch_sub(1, std::memory_order_relaxed);
            ::close(fd);
        }
        // Pushed last first: the first subfolder is walked next, while its parent's entries are fresh.
        for (std::uint32_t c = children; c-- > 0;) {
            folder.Children[c].ParentOpen = open;
            local.push_back(&folder.Children[c]);
        }
    }

    // A folder that could not be opened: gone, something else now, or closed to us.
    void Unopened(TWalkFolder& folder, int error) {
        if (!folder.Parent) {
            folder.State = TFolderState::Unlisted;
            return;
        }
        if (error == ENOENT) {
            folder.State = TFolderState::Gone;
            return;
        }
        // Looked at by its name: a file or a link put in its place is an entry like any other.
        const bool replaced = error == ENOTDIR || error == ELOOP;
        const int at = folder.ParentOpen ? folder.ParentOpen->Fd : AT_FDCWD;
        const std::string path = folder.ParentOpen ? std::string(folder.Name()) : PathOf(folder);
        const TEntryStat stat = StatEntry(at, path.c_str(), replaced ? DT_UNKNOWN : DT_DIR);
        folder.Parent->Entries[folder.EntryInParent].Attr = stat.Attr;
        folder.Parent->Details[folder.EntryInParent] = stat.Details;
        folder.State = stat.Walk && !replaced ? TFolderState::Unlisted : TFolderState::NoFolder;
    }

    // Copies the listing where it stays until the walk is over; returns the subfolders to walk into.
    static std::uint32_t Keep(TWalkFolder& folder, TArena& arena, const TListedFolder& listing) {
        const auto count = static_cast<std::uint32_t>(listing.Entries.size());
        folder.Count = count;
        folder.Entries = arena.Array<TIndexEntry>(count);
        folder.Details = arena.Array<TIndexDetails>(count);
        std::copy(listing.Details.begin(), listing.Details.end(), folder.Details);
        char* names = arena.Array<char>(listing.Names.size() + count);
        folder.Names = names;
        std::uint32_t children = 0;
        std::uint32_t at = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            TIndexEntry entry = listing.Entries[k];
            std::memcpy(names + at, listing.Names.data() + entry.NameOffset, entry.NameLength);
            names[at + entry.NameLength] = '\0';
            entry.NameOffset = at;
            at += entry.NameLength + 1u;
            if (entry.Folder == kWalkInto) entry.Folder = children++;
            folder.Entries[k] = entry;
        }
        if (children != 0) {
            folder.Children = arena.Array<TWalkFolder>(children);
            for (std::uint32_t k = 0, c = 0; k < count; ++k) {
                if (folder.Entries[k].Folder == kNoFolder) continue;
                new (&folder.Children[c++]) TWalkFolder{.Parent = &folder, .EntryInParent = k};
            }
        }
        return children;
    }

    // The index from the listings: folders in walk order (each before its subfolders, these in the order
    // of its block), each block after the one before, names after a 0 byte each: compacted as it is.
    TNameIndex LaidOut(std::int64_t updated) const {
        std::vector<TIndexFolder> folders;
        std::vector<TIndexEntry> entries;
        std::vector<TIndexDetails> details;
        std::string names;
        folders.reserve(m_folders.load() + m_roots.size());
        entries.reserve(m_entries.load());
        details.reserve(m_entries.load());
        names.reserve(m_nameBytes.load() + m_entries.load() + 1);
        PrefaultCapacity(folders);
        PrefaultCapacity(entries);
        PrefaultCapacity(details);
        PrefaultCapacity(names);
        struct TNext {
            const TWalkFolder* Folder;
            std::uint32_t Parent;
            std::uint32_t Entry;
        };
        std::vector<TNext> stack;
        for (std::size_t r = m_roots.size(); r-- > 0;)
            stack.push_back({&m_rootFolders[r], kNoFolder, static_cast<std::uint32_t>(r)});
        while (!stack.empty()) {
            const TNext next = stack.back();
            stack.pop_back();
            const auto number = static_cast<std::uint32_t>(folders.size());
            if (next.Parent != kNoFolder) entries[next.Entry].Folder = number;
            const TWalkFolder& folder = *next.Folder;
            TIndexFolder record{.ListedModified = folder.Modified,
                                .Parent = next.Parent,
                                .Entry = next.Entry,
                                .First = static_cast<std::uint32_t>(entries.size()),
                                .Flags = folder.State == TFolderState::Listed ? 0u : kFolderUnlisted};
            const std::size_t subfoldersAt = stack.size();
            const std::uint32_t count = folder.State == TFolderState::Listed ? folder.Count : 0;
            for (std::uint32_t k = 0; k < count; ++k) {
                TIndexEntry entry = folder.Entries[k];
                if (entry.Folder != kNoFolder) {
                    const TWalkFolder& child = folder.Children[entry.Folder];
                    if (child.State == TFolderState::Gone) continue;
                    if (child.State == TFolderState::NoFolder)
                        entry.Folder = kNoFolder;
                    else
                        stack.push_back({&child, number, static_cast<std::uint32_t>(entries.size())});
                }
                const char* name = folder.Names + entry.NameOffset;
                names.push_back('\0');
                entry.NameOffset = static_cast<std::uint32_t>(names.size());
                names.append(name, entry.NameLength);
                entries.push_back(entry);
                details.push_back(folder.Details[k]);
            }
            record.Count = static_cast<std::uint32_t>(entries.size()) - record.First;
            folders.push_back(record);
            // Taken from the top: the first subfolder comes next.
            std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(subfoldersAt), stack.end());
        }
        names.push_back('\0');
        return TNameIndex::FromParts(m_roots, std::move(folders), std::move(entries), std::move(details),
                                     std::move(names), updated);
    }

    const std::vector<std::string>& m_roots;
    const TFolderReader& m_reader;
    const TIndexWalkOptions& m_options;
    const unsigned m_threads;
    TWalkShare m_share;
    std::vector<TThread> m_perThread;
    std::vector<TWalkFolder> m_rootFolders;
    const int m_maxOpenFolders = MaxOpenFolders();
    std::atomic<int> m_openFolders{0};
    std::atomic<std::size_t> m_folders{0};
    std::atomic<std::size_t> m_entries{0};
    std::atomic<std::size_t> m_nameBytes{0};
    std::atomic<bool> m_failed{false};
    std::mutex m_failureMutex;
    std::exception_ptr m_failure;
};

}  // namespace

TNameIndex WalkRoots(const std::vector<std::string>& roots, const TFolderReader& reader,
                     const TIndexWalkOptions& options) {
    TTreeWalk walk(roots, reader, options);
    return walk.Run();
}

}  // namespace corvid

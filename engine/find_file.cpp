#include "engine/find_file.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/content_readers.h"
#include "engine/folder_read_ahead.h"
#include "platform/file_attributes.h"
#include "platform/folder_listing.h"
#include "platform/owner_queue.h"

namespace corvid {

// Lets a finish task that is still queued find out that its engine is gone.
struct TFindFile::FinishToken {
    TFindFile* Engine;
};

namespace {

// Hidden, System, Device, Temporary, Offline, Encrypted, Virtual: a folder carrying one of these
// while the criteria want it clear is not entered.
constexpr std::uint32_t kFolderExclusionBits = 0x15146;

constexpr std::uint16_t kMaxOpenLevels = 128;

void ApplyPriority(TThreadPriority priority) {
    int nice = 0;
    switch (priority) {
        case TThreadPriority::Idle:
            nice = 19;
            break;
        case TThreadPriority::Lowest:
            nice = 10;
            break;
        case TThreadPriority::Lower:
            nice = 5;
            break;
        case TThreadPriority::Normal:
            return;
        case TThreadPriority::Higher:
            nice = -5;
            break;
        case TThreadPriority::Highest:
            nice = -10;
            break;
        case TThreadPriority::TimeCritical:
            nice = -20;
            break;
    }
    // Per thread on Linux; raising it needs privileges, and failing to is harmless.
    auto tid = static_cast<id_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, tid, nice);
}

}  // namespace

TFindFile::TFindFile(TOwnerQueue* owner) : m_owner(owner) {}

TFindFile::~TFindFile() {
    m_destroying = true;
    if (m_busy) m_aborted = true;
    if (m_token) m_token->Engine = nullptr;
    if (m_worker.joinable()) m_worker.join();
}

void TFindFile::Execute() {
    if (m_busy) return;
    BeginSearch();
    if (!Threaded) {
        try {
            SearchAll();
        } catch (...) {
            EndSearch();
            throw;
        }
        EndSearch();
        return;
    }
    try {
        if (!m_owner) throw std::logic_error("a threaded search needs an owner queue");
        m_token = std::make_shared<FinishToken>(FinishToken{this});
        m_worker = std::thread([this] { WorkerBody(); });
    } catch (...) {
        m_token.reset();
        EndSearch();
        throw;
    }
}

void TFindFile::Abort() {
    if (m_busy) m_aborted = true;
}

void TFindFile::BeginSearch() {
    m_busy = true;
    m_aborted = false;
    m_lastError.clear();
    m_active = std::make_unique<TSearchCriteria>();
    m_active->Assign(m_criteria);
    m_excludedFolderAttributes = m_active->Attributes.UnsetMask & kFolderExclusionBits;
    m_needStat = DetailsWanted || m_active->NeedsStat();
    m_pseudoMounts = TPseudoMounts::Current();
    DoSearchBegin();
}

void TFindFile::EndSearch() {
    m_active.reset();
    m_currentTarget = nullptr;
    m_busy = false;
    DoSearchFinish();
}

void TFindFile::WorkerBody() {
    ApplyPriority(ThreadPriority);
    try {
        SearchAll();
    } catch (const std::exception& e) {
        m_lastError = e.what();
    } catch (...) {
        m_lastError = "unknown error";
    }
    // The last act of the worker: everything it reported comes before this.
    std::weak_ptr<FinishToken> token = m_token;
    m_owner->Post([token] {
        if (auto t = token.lock(); t && t->Engine) t->Engine->HandleFinishMessage();
    });
}

void TFindFile::HandleFinishMessage() {
    if (m_worker.joinable()) m_worker.join();
    m_token.reset();
    EndSearch();
}

// Tests waiting on the readers at once: enough to keep every reader busy past a folder of large
// files, few enough that their folders' descriptors stay a small share of the process's.
constexpr std::size_t kReadWindow = 256;

// Folders listed ahead of the walk and holding a descriptor, at most: a small share of what the process
// may open, which also holds the walk's own folders and the readers' files.
std::size_t AheadFolderLimit() {
    struct rlimit limit {};
    rlim_t open = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) open = limit.rlim_cur;
    return static_cast<std::size_t>(std::clamp<rlim_t>(open / 4, 16, 512));
}

void TFindFile::SearchAll() {
    std::unique_ptr<TContentReaders> readers;
    const unsigned readerCount = ContentReaderCount(ReaderThreads);
    if (!m_active->Content.Phrase().empty() && readerCount > 1) {
        readers = std::make_unique<TContentReaders>(
            m_active->Content, m_aborted, readerCount, kReadWindow,
            [this](const std::string& folder, const TFindData& entry) { DoFileMatch(folder, entry); },
            [priority = ThreadPriority] { ApplyPriority(priority); });
    }
    m_readers = readers.get();
    TFolderReadAhead::TSettings settings;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // From the disk a helper mostly waits, so many keep it busy. From the cache the walk lists alone:
    // a listing costs it tens of microseconds, about what handing a folder between threads costs once
    // the other thread has to be woken or is put aside on a busy machine (measured on two cores: a helper
    // made the warm walk slower, not faster).
    settings.ColdHelpers = ListingThreads == 1   ? 0
                           : ListingThreads == 0 ? std::max(16u, 4 * cores)
                                                 : ListingThreads;
    settings.WarmHelpers = 0;
    settings.ColdFolder = ColdFolder;
    settings.StatWhenCold = m_needStat;
    settings.ExcludedFolderAttributes = m_excludedFolderAttributes;
    settings.DeepestLevel = kMaxOpenLevels;
    settings.OpenFolders = AheadFolderLimit();
    TFolderReadAhead ahead(settings);
    m_ahead = &ahead;
    struct ForgetHelpers {
        TContentReaders*& Readers;
        TFolderReadAhead*& Ahead;
        ~ForgetHelpers() {
            Readers = nullptr;
            Ahead = nullptr;
        }
    } forget{m_readers, m_ahead};

    const TTargetPaths& targets = m_active->Files.GetTargetPaths();
    for (const TTargetPath& target : targets) {
        if (Aborted()) break;
        m_level = 0;
        m_currentTarget = &target;
        m_masks.clear();
        for (const std::string& mask : target.Masks) m_masks.emplace_back(mask);
        std::string folder = target.Folder;
        SearchIn(folder, ahead.MakeTarget(target.Folder, target.Subfolders, target.MaxLevel), nullptr);
    }
    if (readers) readers->DeliverAll();
}

// `folder` ends in "/"; it is extended for each subfolder and restored before returning. `parent` is
// the listing of the folder it was found in (nullptr for a target folder).
void TFindFile::SearchIn(std::string& folder, const std::shared_ptr<TAheadFolder>& node,
                         const TFolderListing* parent) {
    if (Aborted()) return;
    // Whichever way this ends, what was read ahead below this folder and not entered is given up.
    struct DropAtEnd {
        TFolderReadAhead& Ahead;
        TAheadFolder& Folder;
        ~DropAtEnd() { Ahead.Drop(Folder); }
    } drop{*m_ahead, *node};
    m_ahead->Take(node);
    TFolderListing& listing = node->Listing();
    const bool listed = node->Listed();
    // Kernel file systems below the target hold no user files and some never end: not entered.
    // Only a folder on another device than its parent can be the top of one. A target on one is
    // walked, but its files are never read and its links never followed (procfs links every
    // process's root and working folder: the whole disk again).
    if (m_pseudo.size() <= m_level) m_pseudo.push_back(false);
    bool pseudo = false;
    if (listed) {
        const bool sameDevice = parent && listing.Device() == parent->Device();
        pseudo = sameDevice ? m_pseudo[m_level - 1] != 0
                            : m_pseudoMounts.Contains(listing.Device()) ||
                                  IsPseudoFileSystemMagic(listing.FileSystemMagic());
        if (pseudo && m_level > 0 && !sameDevice) return;
        // Helpers read ahead only on the file system they began on; across a mount the walk lets them.
        if (!pseudo) m_ahead->Expand(node);
    }
    m_pseudo[m_level] = pseudo;
    ++m_level;
    m_currentFolderOpen = listed;
    m_currentFolderId = {static_cast<std::uint64_t>(listing.Device()),
                         static_cast<std::uint64_t>(listing.Inode())};
    if (m_readers) m_readers->DeliverFinished();
    const TFolderIgnore answer = DoFolderChange(folder);
    m_currentFolderOpen = false;
    const TTargetPath& target = *m_currentTarget;

    if ((answer == fiNone || answer == fiJustSubfolders) && m_level >= target.MinLevel && listed) {
        std::shared_ptr<TReaderFolder> readerFolder;  // made for the first file handed to the readers
        // One pass per mask over the one listing: an entry that two masks take is reported twice.
        for (const TNameMask& mask : m_masks) {
            for (std::size_t i = 0; i < listing.Count(); ++i) {
                if (Aborted()) {
                    --m_level;
                    return;
                }
                if (!mask.Matches(listing.Name(i))) continue;
                TFindData entry = m_needStat ? listing.Stat(i) : listing.Basic(i);
                entry.OnPseudoFileSystem = pseudo;
                entry.FolderDevice = static_cast<std::uint64_t>(listing.Device());
                entry.FolderDeviceChecked = !pseudo;
                if (!m_readers) {
                    if (FileMatches(folder, entry)) DoFileMatch(folder, entry);
                    continue;
                }
                // Files of pseudo file systems are never read: their content test fails unread.
                if (pseudo || !m_active->MatchesBeforeContent(folder, entry)) continue;
                if (!readerFolder) readerFolder = std::make_shared<TReaderFolder>(folder, entry.FolderFd);
                m_readers->Submit(readerFolder, entry);
            }
        }
    }
    // Subfolders are opened relative to this folder while it stays open; past a depth where open
    // folders could use up the descriptors, they are opened by full path (and no helper reads there).
    if (m_level > kMaxOpenLevels) listing.Close();

    if (target.Subfolders && (answer == fiNone || answer == fiJustThis) &&
        (target.MaxLevel == 0 || m_level < target.MaxLevel) && listed) {
        const std::size_t base = folder.size();
        for (std::size_t i = 0; i < listing.Count(); ++i) {
            if (Aborted()) break;
            if (listing.Kind(i) != TEntryKind::Folder || (pseudo && listing.IsLink(i))) continue;
            if (listing.Basic(i).Attr & m_excludedFolderAttributes) continue;
            folder.append(listing.Name(i)).push_back('/');
            SearchIn(folder, m_ahead->Child(node, i, folder), &listing);
            folder.resize(base);
        }
    }
    --m_level;
}

bool TFindFile::FileMatches(const std::string& folder, const TFindData& entry) {
    if (Aborted()) return false;
    return m_active->Matches(folder, entry);
}

void TFindFile::DoSearchBegin() {
    if (OnSearchBegin) OnSearchBegin(*this);
}

void TFindFile::DoSearchFinish() {
    if (OnSearchFinish && !m_destroying) OnSearchFinish(*this);
}

TFolderIgnore TFindFile::DoFolderChange(const std::string& folder) {
    TFolderIgnore ignore = fiNone;
    if (Aborted() || !OnFolderChange) return fiNone;
    OnFolderChange(*this, folder, ignore);
    return ignore;
}

void TFindFile::DoFileMatch(const std::string& folder, const TFindData& entry) {
    if (Aborted() || !OnFileMatch) return;
    // One record reused: its strings keep their room, so a match costs no allocation.
    TFileDetails& d = m_match;
    d.Folder.assign(folder);
    d.Name.assign(entry.Name);
    d.Attr = entry.Attr;
    d.FileSize = entry.Size;
    if (entry.HasStat) {
        d.CreatedTime = FileTimeToLocalDateTime(entry.Created);
        d.ModifiedTime = FileTimeToLocalDateTime(entry.Modified);
        d.AccessedTime = FileTimeToLocalDateTime(entry.Accessed);
    } else {
        d.CreatedTime = d.ModifiedTime = d.AccessedTime = 0;
    }
    OnFileMatch(*this, d);
}

}  // namespace corvid

#pragma once
// The search engine: walks the target folders depth-first, tests every entry against the criteria
// and reports folders and matches through four events.
//
// Events, in order: OnSearchBegin once (on the caller of Execute); OnFolderChange for each folder
// entered, followed by the OnFileMatch calls of that folder's entries (on the walking thread, which
// waits for each handler); OnSearchFinish once (on the owning thread: threaded runs post it through
// the owner queue after the last event). OnFolderChange and OnFileMatch stop once Aborted is set.
// A content search reads on reader threads: its matches still come in walk order on the walking
// thread, but may come after the OnFolderChange of folders entered since.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/search_criteria.h"
#include "platform/file_time.h"
#include "platform/mounts.h"
#include "platform/name_mask.h"

namespace corvid {

class TOwnerQueue;
class TAheadFolder;
class TFolderListing;
class TContentReaders;
class TFolderReadAhead;

enum TFolderIgnore : std::uint8_t { fiNone, fiJustThis, fiJustSubfolders, fiThisAndSubfolders };

enum class TThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// One matched entry.
struct TFileDetails {
    std::string Folder;  // ends in "/"
    std::string Name;
    std::uint32_t Attr = 0;
    std::int64_t FileSize = 0;
    TDateTime CreatedTime = 0;  // local
    TDateTime ModifiedTime = 0;
    TDateTime AccessedTime = 0;
};

class TFindFile {
  public:
    using TNotifyEvent = std::function<void(TFindFile& sender)>;
    using TFolderChangeEvent =
        std::function<void(TFindFile& sender, const std::string& folder, TFolderIgnore& ignore)>;
    using TFileMatchEvent = std::function<void(TFindFile& sender, const TFileDetails& info)>;

    // `owner` receives the finish of threaded runs; it must outlive the engine.
    explicit TFindFile(TOwnerQueue* owner = nullptr);
    virtual ~TFindFile();
    TFindFile(const TFindFile&) = delete;
    TFindFile& operator=(const TFindFile&) = delete;

    TSearchCriteria& Criteria() { return m_criteria; }
    void SetCriteria(const TSearchCriteria& value) { m_criteria.Assign(value); }

    bool Threaded = false;
    TThreadPriority ThreadPriority = TThreadPriority::Normal;
    // When false, a match reports only folder, name and the attributes its name and type tell, and
    // entries are not stat'ed unless a test needs it (a name search then costs a readdir per folder).
    bool DetailsWanted = true;
    // Threads that read files for a content test: 0 for one per core, 1 to read on the walking
    // thread itself.
    unsigned ReaderThreads = 0;
    // Threads that list folders ahead of the walk once the disk shows to be cold (the order of the
    // events is the walk's all the same): 0 for four per core (16 at least), 1 for none, N for N.
    unsigned ListingThreads = 0;
    // A folder whose listing took longer than this was read from the disk: a listing from the cache
    // takes tens of microseconds, one from a disk milliseconds; three such among the last eight make
    // the disk cold. (0: the disk counts as cold from the start.)
    std::chrono::microseconds ColdFolder{200};

    TFileMatchEvent OnFileMatch;
    TFolderChangeEvent OnFolderChange;
    TNotifyEvent OnSearchBegin;
    TNotifyEvent OnSearchFinish;

    // Starts a search with the present criteria; ignored while Busy. Threaded: returns once the worker
    // runs. Unthreaded: returns when the search is over; an exception of a handler reaches the caller
    // after OnSearchFinish.
    void Execute();
    // Asks a running search to stop at the next entry or folder; does not wait. Nothing when idle.
    void Abort();
    bool Busy() const { return m_busy; }
    bool Aborted() const { return m_aborted.load(std::memory_order_relaxed); }
    // The folder being entered, as the walk has it open: device and inode, one identity per
    // physical folder whichever path led to it. Valid inside OnFolderChange; nullptr when the
    // folder could not be opened.
    struct TFolderId {
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
    };
    const TFolderId* CurrentFolderId() const { return m_currentFolderOpen ? &m_currentFolderId : nullptr; }

    // What went wrong inside the last threaded walk, empty when nothing did.
    const std::string& LastError() const { return m_lastError; }

  protected:
    virtual void DoSearchBegin();
    virtual void DoSearchFinish();
    virtual TFolderIgnore DoFolderChange(const std::string& folder);
    virtual void DoFileMatch(const std::string& folder, const TFindData& entry);
    virtual bool FileMatches(const std::string& folder, const TFindData& entry);

  private:
    struct FinishToken;

    void BeginSearch();
    void EndSearch();
    void SearchAll();
    void SearchIn(std::string& folder, const std::shared_ptr<TAheadFolder>& node,
                  const TFolderListing* parent);
    void WorkerBody();
    void HandleFinishMessage();

    TOwnerQueue* m_owner;
    TSearchCriteria m_criteria;
    std::unique_ptr<TSearchCriteria> m_active;
    const TTargetPath* m_currentTarget = nullptr;
    std::vector<TNameMask> m_masks;  // the current target's masks, compiled once
    std::uint16_t m_level = 0;
    std::uint32_t m_excludedFolderAttributes = 0;
    bool m_needStat = false;
    TFolderId m_currentFolderId;
    bool m_currentFolderOpen = false;
    TPseudoMounts m_pseudoMounts;
    std::vector<char> m_pseudo;            // per level: the folder open there lies on a pseudo file system
    TContentReaders* m_readers = nullptr;  // during a content search on reader threads
    TFileDetails m_match;                  // the record handed to OnFileMatch
    TFolderReadAhead* m_ahead = nullptr;   // during a search: lists the folders, some on helpers

    bool m_busy = false;
    std::atomic<bool> m_aborted{false};
    bool m_destroying = false;
    std::string m_lastError;
    std::thread m_worker;
    std::shared_ptr<FinishToken> m_token;
};

}  // namespace corvid

#pragma once
// Lists the folders a depth-first walk will enter next on helper threads, and hands each listing to the
// walk when it comes to that folder. The walk stays one thread and keeps its order: it takes the
// folders one by one, and a folder no helper has begun it lists itself. On a warm cache the helpers take
// the system calls of listing off the walk; on a cold disk many of them wait on the disk at once (a
// listing from the disk takes milliseconds, one from the cache tens of microseconds).
//
// A folder belongs to the walk once it is handed over: the walk takes it (Take, then its prepared
// subfolders one by one with Child) and lets go of it with Drop, which gives up what was read ahead
// below it and not entered. Every call is made on the walking thread; the destructor joins the helpers.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_listing.h"

namespace corvid {

// One folder of the walk: where it was found and, once taken, its listing.
class TAheadFolder {
  public:
    struct TShared;
    TAheadFolder(std::shared_ptr<TShared> shared, const std::shared_ptr<TAheadFolder>& parent,
                 std::string path, std::size_t index);
    ~TAheadFolder();
    TAheadFolder(const TAheadFolder&) = delete;
    TAheadFolder& operator=(const TAheadFolder&) = delete;

    const std::string& Path() const { return m_path; }  // ends in "/"
    // Valid after Take: the listing (open, unless the folder could not be opened).
    TFolderListing& Listing() { return m_listing; }
    bool Listed() const { return m_listed; }

  private:
    friend class TFolderReadAhead;
    // Waiting (queued) -> Taken (being listed) -> Done; the walk may abandon one in any state.
    enum : int { kWaiting, kTaken, kDone, kAbandoned };

    std::shared_ptr<TShared> m_shared;
    // Opened relative to the parent's descriptor. Not owned: a parent the walk has let go of takes its
    // subfolders with it, and one still waiting in the queue is then known to be of no use.
    std::weak_ptr<TAheadFolder> m_parent;
    bool m_hasParent;
    std::string m_path;
    std::size_t m_index;  // the entry in the parent's listing
    std::uint16_t m_level = 0;
    // How deep the walk goes: into subfolders at all, and to which level (0: no limit).
    bool m_subfolders = true;
    std::uint16_t m_maxLevel = 0;
    std::atomic<int> m_state{kWaiting};
    bool m_counted = false;  // holds a descriptor counted against the helpers' budget
    TFolderListing m_listing;
    bool m_listed = false;
    bool m_expanded = false;
    // The subfolders the walk will enter, in listing order.
    std::vector<std::shared_ptr<TAheadFolder>> m_children;
    std::size_t m_nextChild = 0;  // the first of m_children the walk has not asked for
};

class TFolderReadAhead {
  public:
    struct TSettings {
        // Helpers while listings come from the cache, and once one came from the disk (waiting on the
        // disk, not the processor). 0 and 0: the walking thread lists everything itself.
        unsigned WarmHelpers = 0;
        unsigned ColdHelpers = 16;
        // A listing that took longer than this came from the disk (three of the last eight: the disk
        // is cold).
        std::chrono::microseconds ColdFolder{200};
        // Once the disk is cold, helpers also stat every entry of what they list, so that the walk
        // finds the inodes cached.
        bool StatWhenCold = false;
        // Folders with one of these attributes (as their listing tells) are not entered.
        std::uint32_t ExcludedFolderAttributes = 0;
        // Helpers read no folder below this level (the walk opens deeper ones by path).
        std::uint16_t DeepestLevel = 128;
        // Folders read ahead and holding a descriptor, at most.
        std::size_t OpenFolders = 256;
    };

    explicit TFolderReadAhead(const TSettings& settings);
    ~TFolderReadAhead();
    TFolderReadAhead(const TFolderReadAhead&) = delete;
    TFolderReadAhead& operator=(const TFolderReadAhead&) = delete;

    // A target folder to be walked; `subfolders` and `maxLevel` (0: no limit) say how deep.
    std::shared_ptr<TAheadFolder> MakeTarget(std::string path, bool subfolders, std::uint16_t maxLevel);
    // The subfolder the walk enters at entry `index` of `parent`'s listing (named `path`): the one
    // prepared for it, or a new one (a link, a folder on another device, one below DeepestLevel).
    // Prepared subfolders before it are abandoned.
    std::shared_ptr<TAheadFolder> Child(const std::shared_ptr<TAheadFolder>& parent, std::size_t index,
                                        const std::string& path);

    // Makes `folder`'s listing ready: waits for the helper that began it, or lists it on this thread.
    void Take(const std::shared_ptr<TAheadFolder>& folder);
    // Hands the subfolders of a taken folder to the helpers, unless done already. Folders on the same
    // device as their parent are expanded when listed; the walk calls this for the others it goes into.
    void Expand(const std::shared_ptr<TAheadFolder>& folder);
    // The walk is done with `folder`.
    void Drop(TAheadFolder& folder);

    // Listings read on the walking thread and by the helpers (for tests and measurements).
    std::size_t ListedByWalk() const { return m_listedByWalk; }
    std::size_t ListedByHelpers() const;

  private:
    void Work();
    // The walk lists one folder waiting in the queue; false when none waits (or the budget is spent).
    bool HelpOnce();
    // Takes the first folder still waiting off the queue (under the lock); those passed over go to
    // `passed`, to be let go of outside it.
    std::shared_ptr<TAheadFolder> NextWaiting(std::vector<std::shared_ptr<TAheadFolder>>& passed);
    // The disk counts as cold once several of the last listings were slow.
    void NoteListingTime(std::chrono::steady_clock::duration took);
    // Lists a folder taken by the calling thread, and expands it when it lies on its parent's device.
    void List(const std::shared_ptr<TAheadFolder>& folder, bool helper);
    // The subfolders to prepare for a listed folder (none past the levels walked).
    std::vector<std::shared_ptr<TAheadFolder>> Subfolders(const std::shared_ptr<TAheadFolder>& folder) const;
    void Queue(const std::vector<std::shared_ptr<TAheadFolder>>& folders);
    void StartHelpers(unsigned count);

    TSettings m_settings;
    std::shared_ptr<TAheadFolder::TShared> m_shared;
    std::size_t m_listedByWalk = 0;
    std::vector<std::thread> m_threads;
};

}  // namespace corvid

#pragma once
// The index as a program with a window keeps it: loaded from its file on a thread of its own (built
// there when the file is missing or cannot be trusted) so the caller never waits, then kept fresh on
// that thread while readers on other threads search it under a shared lock. A changed index is
// written back when keeping stops.
//
// Threading: Start, Stop and the destructor belong to the owner's thread. Read may be called from any
// thread; the state callback runs on the index's own thread.

#include <atomic>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "index/index_keeper.h"
#include "index/name_index.h"

namespace corvid {

enum class TLiveIndexState {
    Stopped,   // not started, or stopped
    Loading,   // reading the index file
    Building,  // no usable file: listing the roots
    Ready,     // searchable
    Failed,    // neither loaded nor built (Problem says why)
};

struct TLiveIndexOptions {
    std::string File;
    // Built when the file is missing or unusable.
    std::vector<std::string> DefaultRoots;
    // Keep the index fresh once ready (watchers and catch-ups); off, it is only loaded.
    bool Keep = true;
    TKeeperOptions Keeper;
};

class TLiveIndex {
  public:
    TLiveIndex() = default;
    ~TLiveIndex();
    TLiveIndex(const TLiveIndex&) = delete;
    TLiveIndex& operator=(const TLiveIndex&) = delete;

    // Starts loading. Nothing when already started.
    void Start(TLiveIndexOptions options);
    // Stops keeping the index, writes it back when it changed, and waits for the thread.
    void Stop();

    // Called on the index's thread after each change of State; empty to stop. Returns when no call to
    // the listener before runs any more.
    void SetStateListener(std::function<void()> listener);

    TLiveIndexState State() const { return m_state.load(std::memory_order_acquire); }
    // Why the index failed, or what went wrong writing it; empty when nothing did.
    std::string Problem() const;

    // Runs `read` with the index held shared; false, and nothing run, until the index is ready.
    template <class TRead>
    bool Read(TRead&& read) const {
        const std::shared_lock lock(m_lock);
        if (State() != TLiveIndexState::Ready) return false;
        read(static_cast<const TNameIndex&>(m_index));
        return true;
    }

    // The same, but false at once when a change holds the index (a window thread never waits on it).
    template <class TRead>
    bool TryRead(TRead&& read) const {
        const std::shared_lock lock(m_lock, std::try_to_lock);
        if (!lock.owns_lock() || State() != TLiveIndexState::Ready) return false;
        read(static_cast<const TNameIndex&>(m_index));
        return true;
    }

  private:
    void Run();
    bool LoadOrBuild();
    void SetState(TLiveIndexState state);
    void SetProblem(std::string problem);

    TLiveIndexOptions m_options;
    std::mutex m_listenerLock;
    std::function<void()> m_listener;
    mutable std::shared_mutex m_lock;
    TNameIndex m_index;
    std::atomic<TLiveIndexState> m_state{TLiveIndexState::Stopped};
    std::atomic<bool> m_stop{false};
    bool m_changed = false;  // used by the index's thread alone
    mutable std::mutex m_problemLock;
    std::string m_problem;
    std::thread m_thread;
};

}  // namespace corvid

/*
 * Runs the index on one background thread: Run loads or builds it, announces the state, then steps
 * the keeper until m_stop is set. The index is made in a local variable and moved into m_index
 * under the exclusive lock, and Ready is stored only after that, so Read finds a whole index or
 * none. Stop sets the flag and joins the thread, which writes a changed index back on its way out.
 */
#include "index/live_index.h"

#include "index/index_builder.h"
#include "index/index_file.h"

namespace corvid {

TLiveIndex::~TLiveIndex() {
    Stop();
}

void TLiveIndex::Start(TLiveIndexOptions options) {
    // A thread that ended by itself, after a failure say, is still joinable: Stop must come before
    // another Start.
    if (m_thread.joinable()) return;
    m_options = std::move(options);
    m_stop = false;
    m_state = TLiveIndexState::Loading;
    m_thread = std::thread([this] { Run(); });
}

void TLiveIndex::Stop() {
    if (!m_thread.joinable()) return;
    m_stop = true;
    m_thread.join();
    SetState(TLiveIndexState::Stopped);
}

std::string TLiveIndex::Problem() const {
    const std::lock_guard lock(m_problemLock);
    return m_problem;
}

void TLiveIndex::SetProblem(std::string problem) {
    const std::lock_guard lock(m_problemLock);
    m_problem = std::move(problem);
}

void TLiveIndex::SetState(TLiveIndexState state) {
    m_state.store(state, std::memory_order_release);
    // Held during the call, so a listener that called SetStateListener would lock this mutex
    // twice.
    const std::lock_guard lock(m_listenerLock);
    if (m_listener) m_listener();
}

void TLiveIndex::SetStateListener(std::function<void()> listener) {
    const std::lock_guard lock(m_listenerLock);
    m_listener = std::move(listener);
}

bool TLiveIndex::LoadOrBuild() {
    TIndexLoad load = LoadIndexFile(m_options.File);
    TNameIndex index;
    if (load.Status == TIndexLoadStatus::Loaded) {
        index = std::move(load.Index);
    } else {
        // A damaged or old file is never trusted: built again, as the command line does.
        if (m_options.DefaultRoots.empty()) {
            SetProblem(load.Error);
            return false;
        }
        SetState(TLiveIndexState::Building);
        index = BuildIndex(m_options.DefaultRoots, {.Threads = m_options.Keeper.Threads, .Cancel = &m_stop});
        // A cancelled build may be incomplete: it is neither saved nor shown to readers.
        if (m_stop) return false;
        if (std::string problem = SaveIndexFile(index, m_options.File); !problem.empty())
            SetProblem(std::move(problem));
    }
    // Worked out before readers come, who only read them.
    index.WalkPlaces();
    index.FoldedNames();
    index.Details();
    const std::unique_lock lock(m_lock);
    m_index = std::move(index);
    return true;
}

void TLiveIndex::Run() {
    if (!LoadOrBuild()) {
        // LoadOrBuild also returns false when it was stopped, which is no failure.
        SetState(m_stop ? TLiveIndexState::Stopped : TLiveIndexState::Failed);
        return;
    }
    SetState(TLiveIndexState::Ready);
    if (!m_options.Keep) return;
    TKeeperOptions keeperOptions = m_options.Keeper;
    keeperOptions.Lock = &m_lock;
    TIndexKeeper keeper(m_index, keeperOptions);
    std::string error;
    // Without watchers the keeper still catches up on its timer.
    keeper.Start(error);
    m_changed = true;  // the start's catch-up may have changed it
    // Short steps: Stop waits for one.
    while (!m_stop)
        if (keeper.Step(std::chrono::milliseconds(200))) m_changed = true;
    if (m_changed) {
        // Shared is enough: saving only reads, so searches go on meanwhile.
        const std::shared_lock lock(m_lock);
        if (std::string problem = SaveIndexFile(m_index, m_options.File); !problem.empty())
            SetProblem(std::move(problem));
    }
}

}  // namespace corvid

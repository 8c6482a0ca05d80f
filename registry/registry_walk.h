#pragma once
// The walk of one hive, or of all five in tab order: depth-first and pre-order, subkeys in stored
// order, a hive's root never a result. Each subkey met is handed to the run's test, which adds zero or
// more hits (reg_hit.h). A link key is examined (with the values of the key it names, as Wine and its
// Registry Editor show it) but not walked below.
//
// Threading contract:
// - The registry is immutable: the walk reads it without locks, on whatever thread calls it. A
//   page runs it on a worker thread, or on its own thread yielding through OnYield.
// - Every hook runs on the walking thread. OnHits gets the hits in walk order, in batches
//   (at most BatchSize hits, or what gathered in BatchInterval), and once more at the end with
//   the rest: hand them to the window's thread with a queued call. Never touch a widget from here.
// - TRegCancel::Cancel may be called from any thread; the walk sees it at its yield point, once
//   per examined subkey, and then stops: no hit is added after it.
// - TRegLiveOptions may be changed from any thread; see search_request.h.
// - A failure (an exception from a hook or a lack of memory) ends the walk: the hits found so
//   far have been handed over, and the result carries the error. Nothing throws out of the walk.
// - A batch's texts are its own: it outlives the walk and the registry it was read from.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"
#include "registry/key_time.h"
#include "registry/reg_hits.h"
#include "registry/search_request.h"

namespace corvid {

class TRegCancel {
  public:
    void Cancel() { m_requested.store(true, std::memory_order_release); }
    bool Requested() const { return m_requested.load(std::memory_order_acquire); }
    // By the owner before a run: a request made before the walk starts (while the registry loads)
    // ends the walk at its first key, so none is lost.
    void Clear() { m_requested.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> m_requested{false};
};

struct TRegWalkHooks {
    // A key is being visited (its subkeys listed): the status line's text. Called for every visited
    // key, the hive root first; keep it cheap.
    std::function<void(std::string_view keyPath)> OnVisit;
    // The walk's one yield point, once per examined subkey, right before the cancel check: where a
    // page on its own thread processes pending events.
    std::function<void()> OnYield;
    // Hits in walk order. Without it the hits are kept in the result.
    std::function<void(TRegHits&& batch)> OnHits;
};

struct TRegWalkOptions {
    std::size_t BatchSize = 512;
    std::chrono::milliseconds BatchInterval{50};
};

struct TRegWalkResult {
    bool Cancelled = false;
    std::string Error;  // empty unless the walk ended on a failure
    std::size_t KeysExamined = 0;
    std::size_t HitCount = 0;
    // Value lines of the keys whose values were read that could not be read (the files' other lines
    // are told by the registry's notes when it is loaded).
    std::size_t SkippedValueLines = 0;
    std::string LastVisitedPath;  // what the status line keeps after the run
    TRegHits Hits;                // only when no OnHits hook was given
    // Key-name run, whole string, ignoring case: the name of the last subkey compared (the page
    // puts it in the window's caption). Empty for every other run.
    std::string CaptionName;
};

// One subkey as a test sees it.
class TExaminedKey {
  public:
    virtual ~TExaminedKey() = default;
    virtual THive Hive() const = 0;
    // The full key path (the visited key's path, "\", the name).
    virtual std::string_view Path() const = 0;
    // The full path with every letter folded (only when the test asked for it).
    virtual std::string_view FoldedPath() const = 0;
    // The same paths without the hive's name and the backslash after it ("Software\Wine").
    std::string_view PathBelowHive() const { return Path().substr(HiveName(Hive()).size() + 1); }
    std::string_view FoldedPathBelowHive() const { return FoldedPath().substr(HiveName(Hive()).size() + 1); }
    virtual std::string_view Name() const = 0;
    // How far below the hive: 0 for its direct subkeys.
    virtual std::size_t Depth() const = 0;
    // Where the name begins in FoldedPath() (the parent's path is all before it, and the backslash).
    virtual std::size_t FoldedNameAt() const = 0;
    virtual TKeyRef Key() const = 0;
    // The last-write time in local time.
    virtual TDateTime LocalTime() const = 0;
    // The key's values, read when first asked for; a link key's are those of the key it names (none
    // when that key does not exist). Without `withData` names and types may come without data (read
    // again with it when asked).
    virtual const TRegValues& Values(bool withData = true) = 0;
    // Adds a hit of this subkey: of one of its values (ValueName, Data), or of the key itself.
    virtual void AddHit(TRegHitKind kind, const TRegValue* value, std::string_view data) = 0;
    void AddKeyHit() { AddHit(TRegHitKind::Key, nullptr, {}); }
};

// The test of a run, applied to each examined subkey in walk order.
class TRegKeyTest {
  public:
    enum class TPathForm { Plain, Folded };
    virtual ~TRegKeyTest() = default;
    virtual TPathForm PathForm() const { return TPathForm::Plain; }
    virtual void Examine(TExaminedKey& key) = 0;
};

// The five hives in tab order: what "All hives" walks.
const std::vector<THive>& AllHives();

// Walks `hives` of `registry`, one after the other, applying `test`. See the threading contract above.
TRegWalkResult WalkHives(const TRegistry& registry, std::span<const THive> hives, TRegKeyTest& test,
                         TRegCancel& cancel, const TRegWalkHooks& hooks, const TRegWalkOptions& options = {});

// A search: the run the request chooses (ChooseRun), walked over `hives`. With `live`, the text and
// the two boxes come from it (read at the start and again whenever they change), not from the
// request.
TRegWalkResult RunRegistrySearch(const TRegistry& registry, std::span<const THive> hives,
                                 const TRegSearchRequest& request, TRegCancel& cancel,
                                 const TRegWalkHooks& hooks, const TRegWalkOptions& options = {},
                                 const TRegLiveOptions* live = nullptr);
inline TRegWalkResult RunRegistrySearch(const TRegistry& registry, THive hive,
                                        const TRegSearchRequest& request, TRegCancel& cancel,
                                        const TRegWalkHooks& hooks, const TRegWalkOptions& options = {},
                                        const TRegLiveOptions* live = nullptr) {
    return RunRegistrySearch(registry, std::span<const THive>(&hive, 1), request, cancel, hooks, options,
                             live);
}

}  // namespace corvid

#include "registry/registry_walk.h"

#include <cstring>
#include <exception>
#include <new>

#include "platform/case_fold.h"

namespace corvid {
namespace {

// The walk does not go below keys whose path holds "Wow6432Node\Wow6432Node" (the 32-bit view
// inside itself) or two backslashes in a row (after a key with an empty name). The parent's path was
// checked before: only an occurrence that takes in the new name can be new, and a name holds no
// backslash, so each test is one comparison at the join.
constexpr std::string_view kWowNode = "Wow6432Node";

bool PathGuardAtJoin(const std::string& path, std::size_t parentSize, std::string_view name) {
    if (parentSize > 0 && path[parentSize - 1] == '\\') return true;
    return name.starts_with(kWowNode) && parentSize >= kWowNode.size() &&
           std::string_view(path).substr(parentSize - kWowNode.size(), kWowNode.size()) == kWowNode;
}

class TWalker final : public TExaminedKey {
  public:
    TWalker(const TRegistry& registry, TRegKeyTest& test, TRegCancel& cancel, const TRegWalkHooks& hooks,
            const TRegWalkOptions& options, TRegWalkResult& result)
        : m_registry(registry),
          m_test(test),
          m_cancel(cancel),
          m_hooks(hooks),
          m_options(options),
          m_result(result),
          m_form(test.PathForm()) {}

    void Run(std::span<const THive> hives);

    // TExaminedKey
    THive Hive() const override { return m_hive; }
    std::string_view Path() const override { return m_path; }
    std::string_view FoldedPath() const override {
        return m_form == TRegKeyTest::TPathForm::Folded ? m_formed : m_path;
    }
    std::string_view Name() const override { return m_name; }
    std::size_t Depth() const override { return m_keyDepth; }
    std::size_t FoldedNameAt() const override { return m_foldedNameAt; }
    TKeyRef Key() const override { return m_key; }
    TDateTime LocalTime() const override {
        if (!m_haveTime) {
            m_localTime = KeyTimeToLocal(m_key.File->LastWrite(m_key.Id));
            m_haveTime = true;
        }
        return m_localTime;
    }
    const TRegValues& Values(bool withData) override;
    void AddHit(TRegHitKind kind, const TRegValue* value, std::string_view data) override;

  private:
    struct TChild {
        std::string_view Name;
        TKeyRef Key;
    };

    void VisitRoot(THive hive);
    void VisitKey(TKeyRef key);
    // False when the walk is to stop.
    bool Examine(std::string_view name, TKeyRef key);
    void Yield();
    void Flush();

    const TRegistry& m_registry;
    TRegKeyTest& m_test;
    TRegCancel& m_cancel;
    const TRegWalkHooks& m_hooks;
    const TRegWalkOptions& m_options;
    TRegWalkResult& m_result;
    const TRegKeyTest::TPathForm m_form;

    THive m_hive = THive::LocalMachine;
    std::string m_path;    // the path of the key in hand
    std::string m_formed;  // the same, folded if the test wants it
    std::string_view m_name;
    std::size_t m_depth = 0;     // of the keys the visit in hand examines
    std::size_t m_keyDepth = 0;  // of the key in hand
    std::size_t m_foldedNameAt = 0;
    TKeyRef m_key;
    mutable bool m_haveTime = false;
    mutable TDateTime m_localTime = 0;
    bool m_haveValues = false;
    bool m_valuesWithData = false;
    TRegValues m_values;

    bool m_stop = false;
    TRegHits m_batch;
    std::chrono::steady_clock::time_point m_lastFlush = std::chrono::steady_clock::now();
    unsigned m_yields = 0;
};

void TWalker::Run(std::span<const THive> hives) {
    try {
        for (THive hive : hives) {
            m_hive = hive;
            m_path.assign(HiveName(hive));
            m_formed.clear();
            if (m_form == TRegKeyTest::TPathForm::Folded) AppendCaseFolded(m_formed, m_path);
            VisitRoot(hive);
            if (m_stop) break;
        }
    } catch (const std::bad_alloc&) {
        m_result.Error = "Not enough memory to go on with the search.";
    } catch (const std::exception& e) {
        m_result.Error = e.what();
        if (m_result.Error.empty()) m_result.Error = "The search failed.";
    } catch (...) {
        m_result.Error = "The search failed.";
    }
    try {
        Flush();
    } catch (...) {
        if (m_result.Error.empty()) m_result.Error = "The search failed.";
    }
}

void TWalker::VisitRoot(THive hive) {
    m_result.LastVisitedPath = m_path;
    if (m_hooks.OnVisit) m_hooks.OnVisit(m_path);
    for (const THiveEntry& e : m_registry.HiveSubkeys(hive)) {
        if (!Examine(e.Name, e.Key)) return;
    }
}

void TWalker::VisitKey(TKeyRef key) {
    m_result.LastVisitedPath = m_path;
    if (m_hooks.OnVisit) m_hooks.OnVisit(m_path);
    // A link key is an alias of another key (WoW64 views, CurrentControlSet): going below it
    // would list keys twice, or forever.
    if (key.File->IsLink(key.Id)) return;
    const TRegFile& file = *key.File;
    for (TKeyId c = file.FirstChild(key.Id); c != kNoKey; c = file.NextSibling(c)) {
        if (!Examine(file.Name(c), {key.File, c})) return;
    }
}

bool TWalker::Examine(std::string_view name, TKeyRef key) {
    // A visit below a guard string lists nothing. Only the new tail of the path can hold it: the
    // parent's path was checked before this key was examined.
    const std::size_t parentSize = m_path.size();
    const std::size_t formedSize = m_formed.size();

    m_yields++;
    Yield();
    if (m_cancel.Requested()) {
        m_result.Cancelled = true;
        m_stop = true;
        return false;
    }

    m_path += '\\';
    m_path += name;
    if (m_form == TRegKeyTest::TPathForm::Folded) {
        m_formed += '\\';
        m_foldedNameAt = m_formed.size();
        AppendCaseFolded(m_formed, name);
    } else {
        m_foldedNameAt = m_path.size() - name.size();
    }
    m_name = name;
    m_keyDepth = m_depth;
    m_key = key;
    m_haveTime = false;
    m_haveValues = false;
    ++m_result.KeysExamined;
    m_test.Examine(*this);

    if (!PathGuardAtJoin(m_path, parentSize, name)) {
        ++m_depth;
        VisitKey(key);
        --m_depth;
    } else {
        // The key itself was examined; below it nothing is, as with a visit whose listing is cut.
        m_result.LastVisitedPath = m_path;
        if (m_hooks.OnVisit) m_hooks.OnVisit(m_path);
    }
    m_path.resize(parentSize);
    m_formed.resize(formedSize);
    return !m_stop;
}

const TRegValues& TWalker::Values(bool withData) {
    if (m_haveValues && (m_valuesWithData || !withData)) return m_values;
    m_haveValues = true;
    m_valuesWithData = withData;
    TKeyRef key = m_key;
    if (key.File->IsLink(key.Id)) key = m_registry.ResolveLinkTarget(key.File->LinkTarget(key.Id));
    if (key)
        key.File->ReadValues(key.Id, m_values, withData);
    else
        m_values.Clear();
    m_result.SkippedValueLines += m_values.SkippedLines();
    return m_values;
}

void TWalker::AddHit(TRegHitKind kind, const TRegValue* value, std::string_view data) {
    TRegHit hit;
    hit.Time = m_key.File->LastWrite(m_key.Id);
    hit.KeyPath = m_path;
    hit.Kind = kind;
    if (value) {
        hit.ValueName = value->Name;
        hit.ValueType = value->Type;
        hit.ValueData = value->Data;
    }
    hit.Data = data;
    TRegHits& into = m_hooks.OnHits ? m_batch : m_result.Hits;
    into.Add(hit);
    ++m_result.HitCount;
    if (m_hooks.OnHits && m_batch.Size() >= m_options.BatchSize) Flush();
}

void TWalker::Yield() {
    // The clock is read every 64 subkeys only: reading it costs more than examining a key.
    if (!m_batch.Empty() && (m_yields & 63) == 0 &&
        std::chrono::steady_clock::now() - m_lastFlush >= m_options.BatchInterval)
        Flush();
    if (m_hooks.OnYield) m_hooks.OnYield();
}

void TWalker::Flush() {
    m_lastFlush = std::chrono::steady_clock::now();
    if (m_batch.Empty() || !m_hooks.OnHits) return;
    TRegHits batch = std::move(m_batch);  // leaves m_batch empty, even when the hook throws
    m_hooks.OnHits(std::move(batch));
}

}  // namespace

const std::vector<THive>& AllHives() {
    static const std::vector<THive> hives = {THive::ClassesRoot, THive::CurrentUser, THive::LocalMachine,
                                             THive::Users, THive::CurrentConfig};
    return hives;
}

TRegWalkResult WalkHives(const TRegistry& registry, std::span<const THive> hives, TRegKeyTest& test,
                         TRegCancel& cancel, const TRegWalkHooks& hooks, const TRegWalkOptions& options) {
    TRegWalkResult result;
    TWalker walker(registry, test, cancel, hooks, options, result);
    walker.Run(hives);
    return result;
}

}  // namespace corvid

// The tests of the six runs, applied by the walk to every examined subkey. Ignoring case folds every
// letter (case_fold.h), as the registry does.

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/case_fold.h"
#include "registry/data_match.h"
#include "registry/environment.h"
#include "registry/key_time.h"
#include "registry/registry_walk.h"
#include "registry/value_text.h"

namespace corvid {
namespace {

// An empty needle is never contained.
bool Contains(std::string_view haystack, std::string_view needle) {
    if (needle.empty() || needle.size() > haystack.size()) return false;
    if (haystack.size() > 64)
        return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
    // A key's name and what comes just before it: looking in place beats setting up memmem.
    const char* p = haystack.data();
    const char* last = haystack.data() + (haystack.size() - needle.size());
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<std::size_t>(last - p) + 1));
        if (!p) return false;
        if (std::memcmp(p + 1, needle.data() + 1, needle.size() - 1) == 0) return true;
        ++p;
    }
    return false;
}

// `needle` already folded; the haystack is folded into `scratch` first.
bool ContainsFolded(std::string_view haystack, std::string_view foldedNeedle, std::string& scratch) {
    if (foldedNeedle.empty()) return false;
    scratch.clear();
    AppendCaseFolded(scratch, haystack);
    return Contains(scratch, foldedNeedle);
}

// What a key search compares a text with: the path from the root when the text names the hive, else
// the path below it (so the hive's own name never matches).
struct TKeyText {
    std::string Text;
    bool FromRoot = false;
};

TKeyText FoldedKeyText(std::string_view text) {
    if (std::optional<std::string> rooted = TextFromHiveRoot(text)) return {CaseFold(*rooted), true};
    return {CaseFold(text), false};
}

bool KeyPathHolds(TExaminedKey& key, const TKeyText& folded) {
    return Contains(folded.FromRoot ? key.FoldedPath() : key.FoldedPathBelowHive(), folded.Text);
}

// The same for every key of a walk in order: a key below one whose path holds the text holds it too,
// and what a key's path adds to its parent's is only its name, so only the name and what comes just
// before it are looked at. (A search of a million keys spent a fifth of its walk in whole paths.)
class TKeyPathSearch {
  public:
    void Forget() { m_byDepth.clear(); }
    bool Holds(TExaminedKey& key, const TKeyText& folded) {
        const std::size_t depth = key.Depth();
        if (m_byDepth.size() <= depth) m_byDepth.resize(depth + 1, kUnknown);
        const char parent = depth > 0 ? m_byDepth[depth - 1] : kUnknown;
        bool hit = parent == kHolds;
        if (!hit) {
            const std::string_view whole = key.FoldedPath();
            const std::size_t hive = folded.FromRoot ? 0 : HiveName(key.Hive()).size() + 1;
            std::size_t from = hive;
            if (parent == kLacks) {
                const std::size_t nameAt = key.FoldedNameAt();
                from = std::max(hive, nameAt > folded.Text.size() ? nameAt - folded.Text.size() : 0);
            }
            hit = Contains(whole.substr(from), folded.Text);
        }
        m_byDepth[depth] = hit ? kHolds : kLacks;
        return hit;
    }

  private:
    static constexpr char kUnknown = 0, kLacks = 1, kHolds = 2;
    std::vector<char> m_byDepth;
};

// The text and the two boxes as a run reads them: fixed from the request, or live from the page.
class TSearchSettings {
  public:
    TSearchSettings(const TRegSearchRequest& request, const TRegLiveOptions* live) : m_live(live) {
        if (live) {
            m_generation = live->Generation();
            auto v = live->Get();
            m_values = {std::move(v.Text), v.MatchWholeString, v.CaseSensitive};
        } else {
            m_values = {request.Text, request.MatchWholeString, request.CaseSensitive};
        }
    }
    // True when the page changed them since they were last taken.
    bool Refresh() {
        if (!m_live || m_live->Generation() == m_generation) return false;
        m_generation = m_live->Generation();
        auto v = m_live->Get();
        m_values = {std::move(v.Text), v.MatchWholeString, v.CaseSensitive};
        return true;
    }
    const std::string& Text() const { return m_values.Text; }
    bool Whole() const { return m_values.MatchWholeString; }
    bool CaseSensitive() const { return m_values.CaseSensitive; }

  private:
    const TRegLiveOptions* m_live;
    std::uint64_t m_generation = 0;
    TRegLiveOptions::TValues m_values;
};

class TRunTest : public TRegKeyTest {
  public:
    TRunTest(const TRegSearchRequest& request, const TRegLiveOptions* live)
        : m_settings(request, live),
          m_period(request.UsePeriod && request.Mode == TRegSearchMode::KeyName),
          m_start(TruncateToSecond(request.PeriodStart)),
          m_end(TruncateToSecond(request.PeriodEnd)) {}

    void Examine(TExaminedKey& key) final {
        if (m_settings.Refresh() || !m_prepared) {
            Prepare();
            m_prepared = true;
        }
        if (m_period) {
            // Both ends included, to the second the texts show; a start after the end lets nothing pass.
            const TDateTime t = TruncateToSecond(key.LocalTime());
            if (t < m_start || t > m_end) return;
        }
        Test(key);
    }
    std::string CaptionName;

  protected:
    virtual void Prepare() = 0;
    virtual void Test(TExaminedKey& key) = 0;
    TSearchSettings m_settings;
    bool m_period;

  private:
    bool m_prepared = false;
    TDateTime m_start, m_end;
};

// Key mode without delimiter: one hit per matching key.
class TKeyNameTest final : public TRunTest {
  public:
    TKeyNameTest(const TRegSearchRequest& r, const TRegLiveOptions* live) : TRunTest(r, live) {}
    TPathForm PathForm() const override { return TPathForm::Folded; }

  private:
    void Prepare() override {
        m_reduced = RootNameReduction(m_settings.Text());
        m_folded = FoldedKeyText(m_settings.Text());
        m_search.Forget();
    }
    void Test(TExaminedKey& key) override {
        const std::string& text = m_settings.Text();
        if (text.empty()) {
            key.AddKeyHit();
            return;
        }
        bool hit = false;
        if (!m_settings.Whole()) {
            // Keys left out by the period were not looked at: their subkeys cannot go by them.
            if (m_settings.CaseSensitive())
                hit = Contains(key.PathBelowHive(), m_reduced);
            else
                hit = m_period ? KeyPathHolds(key, m_folded) : m_search.Holds(key, m_folded);
        } else if (m_settings.CaseSensitive()) {
            hit = !m_reduced.empty() && key.Name() == m_reduced;
        } else {
            if (!m_period) CaptionName.assign(key.Name());
            hit = !m_reduced.empty() && EqualCaseFolded(key.Name(), m_reduced);
        }
        if (hit) key.AddKeyHit();
    }
    std::string m_reduced;
    TKeyText m_folded;
    TKeyPathSearch m_search;
};

// Key mode with delimiter: each term by itself, one hit per matching term.
class TKeyNameTermsTest final : public TRunTest {
  public:
    TKeyNameTermsTest(const TRegSearchRequest& r, const TRegLiveOptions* live) : TRunTest(r, live) {}
    TPathForm PathForm() const override { return TPathForm::Folded; }

  private:
    void Prepare() override {
        m_terms.clear();
        for (const std::string& term : SearchTerms(m_settings.Text())) {
            if (!m_settings.Whole() && !m_settings.CaseSensitive()) {
                // Without the period a term that begins with a hive's name stands for its last word.
                if (!m_period && BeginsWithHiveName(term))
                    m_terms.push_back({CaseFold(LastWord(term)), false});
                else
                    m_terms.push_back(FoldedKeyText(term));
            } else {
                m_terms.push_back({RootNameReduction(term), false});
            }
        }
    }
    void Test(TExaminedKey& key) override {
        if (m_settings.Text().empty()) {
            key.AddKeyHit();
            return;
        }
        for (const TKeyText& term : m_terms) {
            bool hit = false;
            if (term.Text.empty()) continue;
            if (!m_settings.Whole())
                hit = m_settings.CaseSensitive() ? Contains(key.PathBelowHive(), term.Text)
                                                 : KeyPathHolds(key, term);
            else
                hit = m_settings.CaseSensitive() ? key.Name() == term.Text
                                                 : EqualCaseFolded(key.Name(), term.Text);
            if (hit) key.AddKeyHit();
        }
    }
    std::vector<TKeyText> m_terms;
};

// Value-name mode: each value name by itself, one hit per matching value.
class TValueNameTest final : public TRunTest {
  public:
    TValueNameTest(const TRegSearchRequest& r, const TRegLiveOptions* live) : TRunTest(r, live) {}

  private:
    void Prepare() override { m_folded = CaseFold(m_settings.Text()); }
    void Test(TExaminedKey& key) override {
        const std::string& text = m_settings.Text();
        if (text.empty()) {
            // The box was emptied during the run: every further subkey is a hit by itself.
            key.AddKeyHit();
            return;
        }
        // The names first: the data is read only for a key with a hit (its hits carry their data).
        m_matched.clear();
        for (const TRegValue& v : key.Values(false)) {
            if (v.Name.empty()) continue;  // the default value never matches
            bool hit;
            if (!m_settings.Whole())
                hit = m_settings.CaseSensitive() ? Contains(v.Name, text)
                                                 : ContainsFolded(v.Name, m_folded, m_scratch);
            else
                hit = m_settings.CaseSensitive() ? v.Name == text : EqualCaseFolded(v.Name, text);
            if (hit) m_matched.emplace_back(v.Name);
        }
        if (m_matched.empty()) return;
        // A value whose data could not be read is no value: it is not among them now.
        const TRegValues& values = key.Values(true);
        for (const std::string& name : m_matched)
            for (const TRegValue& v : values)
                if (v.Name == name) key.AddHit(TRegHitKind::ValueName, &v, {});
    }
    std::string m_folded, m_scratch;
    std::vector<std::string> m_matched;
};

// Data mode, over the data of every type (data_match.h). Every hit of a key shows all of the key's
// data (value_text.h). Without "Match Whole String" a key is one hit, naming the first value that
// holds the text (none when the text spans two strings); with it each value equal to the text is a hit.
class TDataTest final : public TRunTest {
  public:
    TDataTest(const TRegSearchRequest& r, const TRegLiveOptions* live, const TRegistry& registry)
        : TRunTest(r, live), m_registry(registry) {}

  private:
    void Prepare() override {
        m_match.emplace(m_settings.Text(), m_settings.Whole(), m_settings.CaseSensitive());
        // Only a text holding a line break can span the CR LF between two strings.
        m_mayspan = m_settings.Text().find_first_of("\r\n") != std::string::npos;
    }
    std::string_view Expanded(const TRegValue& v) {
        if (v.Type != kRegExpandSz || v.Data.find('%') == std::string_view::npos) return {};
        if (!m_environment) m_environment.emplace(m_registry);
        m_expanded = m_environment->Expand(v.Data);
        return m_expanded;
    }
    const std::string& Extra(const TRegValues& values) {
        m_extra.clear();
        AppendKeyDataText(m_extra, values);
        return m_extra;
    }
    void Test(TExaminedKey& key) override {
        if (m_settings.Text().empty()) return;
        const TRegValues& values = key.Values();
        if (values.Empty()) return;
        if (!m_settings.Whole()) {
            for (const TRegValue& v : values) {
                if (!m_match->Matches(v, Expanded(v))) continue;
                key.AddHit(TRegHitKind::Data, &v, Extra(values));
                return;
            }
            if (!m_mayspan) return;
            m_joined.clear();
            for (const TRegValue& v : values) {
                if (v.Type != kRegSz && v.Type != kRegExpandSz) continue;
                m_joined += v.Data;
                m_joined += "\r\n";
            }
            if (m_match->MatchesText(m_joined)) key.AddHit(TRegHitKind::Data, nullptr, Extra(values));
            return;
        }
        bool extraMade = false;
        for (const TRegValue& v : values) {
            if (!m_match->Matches(v, Expanded(v))) continue;
            if (!extraMade) Extra(values);
            extraMade = true;
            key.AddHit(TRegHitKind::Data, &v, m_extra);
        }
    }
    const TRegistry& m_registry;
    std::optional<TRegDataMatch> m_match;
    std::optional<TRegEnvironment> m_environment;
    bool m_mayspan = false;
    std::string m_expanded, m_extra, m_joined;
};

}  // namespace

TRegWalkResult RunRegistrySearch(const TRegistry& registry, std::span<const THive> hives,
                                 const TRegSearchRequest& request, TRegCancel& cancel,
                                 const TRegWalkHooks& hooks, const TRegWalkOptions& options,
                                 const TRegLiveOptions* live) {
    std::unique_ptr<TRunTest> test;
    switch (ChooseRun(request)) {
        case TRegRun::KeyNames:
        case TRegRun::KeyNamesInPeriod:
            test = std::make_unique<TKeyNameTest>(request, live);
            break;
        case TRegRun::KeyNameTerms:
        case TRegRun::KeyNameTermsInPeriod:
            test = std::make_unique<TKeyNameTermsTest>(request, live);
            break;
        case TRegRun::ValueNames:
            test = std::make_unique<TValueNameTest>(request, live);
            break;
        case TRegRun::StringData:
            test = std::make_unique<TDataTest>(request, live, registry);
            break;
    }
    TRegWalkResult result = WalkHives(registry, hives, *test, cancel, hooks, options);
    result.CaptionName = std::move(test->CaptionName);
    return result;
}

}  // namespace corvid

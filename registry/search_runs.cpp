// The tests of the six runs, applied by the walk to every examined subkey.

#include <cstring>

#include <memory>
#include "platform/ascii.h"

#include "platform/code_page.h"
#include "registry/registry_walk.h"

namespace corvid {
namespace {

std::string AsciiLowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// An empty needle is never contained.
bool Contains(std::string_view haystack, std::string_view needle) {
    if (needle.empty() || needle.size() > haystack.size()) return false;
    return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

// `needle` already lowered (A to Z); the haystack is lowered into `scratch` first.
bool ContainsIgnoringAsciiCase(std::string_view haystack, std::string_view loweredNeedle,
                               std::string& scratch) {
    if (loweredNeedle.empty() || loweredNeedle.size() > haystack.size()) return false;
    const TCodePageTables& t = CodePage();
    scratch.resize(haystack.size());
    for (std::size_t i = 0; i < haystack.size(); ++i)
        scratch[i] = static_cast<char>(t.Fold8[static_cast<unsigned char>(haystack[i])]);
    return Contains(scratch, loweredNeedle);
}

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
          m_start(request.PeriodStart),
          m_end(request.PeriodEnd) {}

    void Examine(TExaminedKey& key) final {
        if (m_settings.Refresh() || !m_prepared) {
            Prepare();
            m_prepared = true;
        }
        if (m_period) {
            // Both ends included; a start after the end lets nothing pass.
            TDateTime t = key.LocalTime();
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
        m_folded = FoldCase(m_settings.Text());
    }
    void Test(TExaminedKey& key) override {
        const std::string& text = m_settings.Text();
        if (text.empty()) {
            key.AddKeyHit();
            return;
        }
        bool hit = false;
        if (!m_settings.Whole()) {
            // Ignoring case folds every letter here (not only A to Z), and there is no reduction.
            hit = m_settings.CaseSensitive() ? Contains(key.Path(), m_reduced)
                                             : Contains(key.FoldedPath(), m_folded);
        } else if (m_settings.CaseSensitive()) {
            hit = !m_reduced.empty() && key.Name() == m_reduced;
        } else {
            if (!m_period) CaptionName.assign(key.Name());
            hit = !m_reduced.empty() && EqualIgnoringAsciiCase(key.Name(), m_reduced);
        }
        if (hit) key.AddKeyHit();
    }
    std::string m_reduced, m_folded;
};

// Key mode with delimiter: each term by itself, one hit per matching term.
class TKeyNameTermsTest final : public TRunTest {
  public:
    TKeyNameTermsTest(const TRegSearchRequest& r, const TRegLiveOptions* live) : TRunTest(r, live) {}
    TPathForm PathForm() const override { return TPathForm::AsciiLowered; }

  private:
    void Prepare() override {
        m_terms.clear();
        for (const std::string& term : SearchTerms(m_settings.Text())) {
            if (!m_settings.Whole() && !m_settings.CaseSensitive()) {
                // Without the period a term that begins with a hive's name stands for its last word.
                std::string_view used = term;
                if (!m_period && BeginsWithHiveName(term)) used = LastWord(term);
                m_terms.push_back(AsciiLowered(used));
            } else {
                m_terms.push_back(RootNameReduction(term));
            }
        }
    }
    void Test(TExaminedKey& key) override {
        if (m_settings.Text().empty()) {
            key.AddKeyHit();
            return;
        }
        for (const std::string& term : m_terms) {
            bool hit = false;
            if (term.empty()) continue;
            if (!m_settings.Whole())
                hit = m_settings.CaseSensitive() ? Contains(key.Path(), term)
                                                 : Contains(key.AsciiLoweredPath(), term);
            else
                hit = m_settings.CaseSensitive() ? key.Name() == term
                                                 : EqualIgnoringAsciiCase(key.Name(), term);
            if (hit) key.AddKeyHit();
        }
    }
    std::vector<std::string> m_terms;
};

// Value-name mode: each value name by itself, one hit per matching value.
class TValueNameTest final : public TRunTest {
  public:
    TValueNameTest(const TRegSearchRequest& r, const TRegLiveOptions* live) : TRunTest(r, live) {}

  private:
    void Prepare() override { m_lowered = AsciiLowered(m_settings.Text()); }
    void Test(TExaminedKey& key) override {
        const std::string& text = m_settings.Text();
        if (text.empty()) {
            // The box was emptied during the run: every further subkey is a hit by itself.
            key.AddKeyHit();
            return;
        }
        TKeyRef k = key.Key();
        for (const TRegFileValue& v : k.File->Values(k.Id)) {
            std::string_view name = k.File->ValueName(v);
            if (name.empty()) continue;  // the default value never matches
            bool hit;
            if (!m_settings.Whole())
                hit = m_settings.CaseSensitive() ? Contains(name, text)
                                                 : ContainsIgnoringAsciiCase(name, m_lowered, m_scratch);
            else
                hit = m_settings.CaseSensitive() ? name == text : EqualIgnoringAsciiCase(name, text);
            if (hit) key.AddHit(TRegHitKind::ValueName, name, v.Type, {});
        }
    }
    std::string m_lowered, m_scratch;
};

// Data mode: the REG_SZ and REG_EXPAND_SZ data of the subkey, each followed by CR LF, is the data
// every hit shows. Without "Match Whole String" the joined data is searched (one hit per key, naming
// the first string that holds the text); with it each string is compared (one hit per equal string).
class TStringDataTest final : public TRunTest {
  public:
    TStringDataTest(const TRegSearchRequest& r, const TRegLiveOptions* live) : TRunTest(r, live) {}

  private:
    void Prepare() override { m_lowered = AsciiLowered(m_settings.Text()); }
    bool Holds(std::string_view data) {
        return m_settings.CaseSensitive() ? Contains(data, m_settings.Text())
                                          : ContainsIgnoringAsciiCase(data, m_lowered, m_scratch);
    }
    void Test(TExaminedKey& key) override {
        const std::string& text = m_settings.Text();
        if (text.empty()) return;
        TKeyRef k = key.Key();
        std::span<const TRegFileValue> values = k.File->Values(k.Id);
        m_joined.clear();
        bool anyString = false;
        for (const TRegFileValue& v : values) {
            if (v.Type != kRegSz && v.Type != kRegExpandSz) continue;
            anyString = true;
            m_joined += k.File->ValueData(v);
            m_joined += "\r\n";
        }
        if (!anyString) return;
        if (!m_settings.Whole()) {
            if (!Holds(m_joined)) return;
            for (const TRegFileValue& v : values) {
                if ((v.Type == kRegSz || v.Type == kRegExpandSz) && Holds(k.File->ValueData(v))) {
                    key.AddHit(TRegHitKind::Data, k.File->ValueName(v), v.Type, m_joined);
                    return;
                }
            }
            // The text spans two strings (it holds their CR LF): no one value matched.
            key.AddHit(TRegHitKind::Data, {}, kRegNone, m_joined);
            return;
        }
        for (const TRegFileValue& v : values) {
            if (v.Type != kRegSz && v.Type != kRegExpandSz) continue;
            std::string_view data = k.File->ValueData(v);
            bool hit = m_settings.CaseSensitive() ? data == text : EqualIgnoringAsciiCase(data, text);
            if (hit) key.AddHit(TRegHitKind::Data, k.File->ValueName(v), v.Type, m_joined);
        }
    }
    std::string m_lowered, m_joined, m_scratch;
};

}  // namespace

TRegWalkResult RunRegistrySearch(const TRegistry& registry, THive hive, const TRegSearchRequest& request,
                                 TRegCancel& cancel, const TRegWalkHooks& hooks,
                                 const TRegWalkOptions& options, const TRegLiveOptions* live) {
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
            test = std::make_unique<TStringDataTest>(request, live);
            break;
    }
    TRegWalkResult result = WalkHive(registry, hive, *test, cancel, hooks, options);
    result.CaptionName = std::move(test->CaptionName);
    return result;
}

}  // namespace corvid

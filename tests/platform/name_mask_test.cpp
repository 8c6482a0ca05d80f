#include "platform/name_mask.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/text_utils.h"

namespace corvid {
namespace {

// The matching rule written out as plainly as possible (recursive, exponential), to check the
// linear-space matcher against.
bool Reference(std::u32string_view t, std::u32string_view p) {
    std::size_t ti = 0, pi = 0;
    while (ti < t.size() && pi < p.size() && p[pi] != U'*') {
        if (p[pi] != U'?' && p[pi] != t[ti]) return false;
        ++ti, ++pi;
    }
    if (ti < t.size() && pi == p.size()) return false;
    while (pi < p.size() && (p[pi] == U'*' || p[pi] == U'?')) ++pi;
    if (ti == t.size() || pi == p.size()) return pi == p.size();
    char32_t c = p[pi++];
    for (; ti < t.size(); ++ti)
        if (t[ti] == c && Reference(t.substr(ti + 1), p.substr(pi))) return true;
    return false;
}

TEST(WildcardMatch, Cases) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"ab", "a*?b", true},  // a "?" after a "*" takes nothing of its own
        {"ab", "ab?", true},   // trailing "?" at the end of the text
        {"a", "a?c", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"README.", "*.", true},
        {"notes.txt", "*.TXT", true},
        {"NOTES.TXT", "*.txt", true},
        {"notes.txt.bak", "*.txt", false},
        {"", "*", true},
        {"", "", true},
        {"x", "", false},
        {"aXa", "*a?", true},
        {"mississippi", "*sip*", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*x*", false},
        {"Émile.txt", "émile.*", true},  // letters beyond ASCII fold too
        {"ЖУРНАЛ.log", "журнал*", true},
        {"café", "caf?", true},  // "?" is one character, not one byte
        {"/data/temp/a.txt", "*/temp/*", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match);
    }
}

TEST(WildcardMatch, AgreesWithTheRecursiveRuleOnRandomInput) {
    std::mt19937 rng(12345);
    const char32_t textAlphabet[] = {U'a', U'b', U'c'};
    const char32_t patternAlphabet[] = {U'a', U'b', U'c', U'*', U'?'};
    for (int round = 0; round < 20000; ++round) {
        std::u32string t, p;
        std::size_t tn = rng() % 9, pn = rng() % 7;
        for (std::size_t i = 0; i < tn; ++i) t += textAlphabet[rng() % 3];
        for (std::size_t i = 0; i < pn; ++i) p += patternAlphabet[rng() % 5];
        std::string ts(t.begin(), t.end()), ps(p.begin(), p.end());
        ASSERT_EQ(WildcardMatch(ts, ps), Reference(t, p)) << ts << " ~ " << ps;
    }
}

TEST(WildcardMatch, HostilePatternsStayFast) {
    std::string text(5000, 'a');
    std::string pattern;
    for (int i = 0; i < 40; ++i) pattern += "*a";
    pattern += "b";
    EXPECT_FALSE(WildcardMatch(text, pattern));  // the recursive rule would not end in our lifetime
}

TEST(NameMask, StarDotStarTakesNamesWithoutADot) {
    EXPECT_TRUE(TNameMask("*.*").Matches("Makefile"));
    EXPECT_TRUE(TNameMask("*.*").MatchesAll());
    EXPECT_FALSE(TNameMask("*.c").Matches("Makefile"));
    EXPECT_TRUE(TNameMask("MAKE*").Matches("Makefile"));
    // Names that are not UTF-8 still match themselves and the wildcards.
    EXPECT_TRUE(TNameMask("bad\xff*").Matches("bad\xff name"));
    EXPECT_TRUE(TNameMask("*").Matches("\xfe\xff"));
}

}  // namespace
}  // namespace corvid

/*
 * Holds the wildcard matcher to a table of fixed cases, to a recursive reference on random input,
 * and to a pattern that would make naive backtracking explode. The table states the rules by hand,
 * and the random rounds look for combinations it misses. The last test checks how a mask object
 * treats names without a dot and bytes that are not UTF-8.
 */
#include "platform/name_mask.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/text_utils.h"
#include "tests/support/wildcard_reference.h"

namespace corvid {
namespace {

using test::ReferenceMatch;

TEST(WildcardMatch, Cases) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // A "?" takes one character unless the text has run out: "ab" matches "ab?", yet "a" fails
    // "a?c" because the "c" still needs a character.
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
    // The fixed seed gives the same 20000 pairs in each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    const char32_t textAlphabet[] = {U'a', U'b', U'c'};
    const char32_t patternAlphabet[] = {U'a', U'b', U'c', U'*', U'?'};
    for (int round = 0; round < 20000; ++round) {
        std::u32string t, p;
        // Texts of 0 to 8 and patterns of 0 to 6 characters include the empty ones and keep the
        // recursive reference quick.
        std::size_t tn = rng() % 9, pn = rng() % 7;
        for (std::size_t i = 0; i < tn; ++i) t += textAlphabet[rng() % 3];
        for (std::size_t i = 0; i < pn; ++i) p += patternAlphabet[rng() % 5];
        // Narrowing each char32_t to one char gives valid UTF-8 only because both alphabets are
        // ASCII.
        std::string ts(t.begin(), t.end()), ps(p.begin(), p.end());
        ASSERT_EQ(WildcardMatch(ts, ps), ReferenceMatch(t, p)) << ts << " ~ " << ps;
    }
}

TEST(WildcardMatch, HostilePatternsStayFast) {
    std::string text(5000, 'a');
    std::string pattern;
    // Forty times "*a", then a "b" the text lacks: a matcher that goes back to every star would
    // try the ways of placing 40 letters among 5000 before giving up.
    for (int i = 0; i < 40; ++i) pattern += "*a";
    pattern += "b";
    EXPECT_FALSE(WildcardMatch(text, pattern));  // the recursive rule would not end in our lifetime
}

TEST(NameMask, StarDotStarTakesNamesWithoutADot) {
    EXPECT_TRUE(TNameMask("*.*").Matches("Makefile"));
    // Read literally the mask asks for a dot, so MatchesAll has to know it as a special case.
    EXPECT_TRUE(TNameMask("*.*").MatchesAll());
    EXPECT_FALSE(TNameMask("*.c").Matches("Makefile"));
    EXPECT_TRUE(TNameMask("MAKE*").Matches("Makefile"));
    // Names that are not UTF-8 still match themselves and the wildcards.
    EXPECT_TRUE(TNameMask("bad\xff*").Matches("bad\xff name"));
    EXPECT_TRUE(TNameMask("*").Matches("\xfe\xff"));
}

}  // namespace
}  // namespace corvid

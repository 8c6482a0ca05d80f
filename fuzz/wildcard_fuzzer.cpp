// Name masks and path filters on arbitrary bytes: the matcher must give the answer of the recursive
// rule (tests/support/wildcard_reference.h) and stay fast on any pattern; a compiled mask must agree
// with the one-off match, and the path filter must apply its rules in order.
//
// Input: pieces separated by NUL bytes: the text, then patterns (the first also a mask).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/search_criteria.h"
#include "engine/text_utils.h"
#include "fuzz/fuzz_support.h"
#include "platform/name_mask.h"
#include "tests/support/wildcard_reference.h"

namespace {

using namespace corvid;
using corvid::fuzz::Require;

std::vector<std::string_view> Pieces(std::string_view input) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i) {
        if (i == input.size() || input[i] == '\0') {
            pieces.push_back(input.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

// The recursive rule is exponential in the stars: it is asked only where it answers quickly.
bool ReferenceAffordable(const std::u32string& text, const std::u32string& pattern) {
    return text.size() <= 48 && std::count(pattern.begin(), pattern.end(), U'*') <= 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> pieces = Pieces(input);
    const std::string_view text = pieces[0];
    const std::u32string foldedText = test::ReferenceFold(text);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string_view pattern = pieces[i];
        const bool match = WildcardMatch(text, pattern);
        Require(match == WildcardMatchText(text, pattern), "WildcardMatch and WildcardMatchText differ");
        const std::u32string foldedPattern = test::ReferenceFold(pattern);
        if (ReferenceAffordable(foldedText, foldedPattern))
            Require(match == test::ReferenceMatch(foldedText, foldedPattern),
                    "the matcher and the rule differ");
        // "*.*" and "*" as masks take every name, also one without a dot.
        if (i == 1) {
            const TNameMask mask(pattern);
            Require(mask.Matches(text) == (match || mask.MatchesAll()), "a compiled mask differs");
        }
    }

    // The same pieces as filters on a path: the first filter that matches decides, ">" includes,
    // anything else excludes; no filter matching includes.
    if (pieces.size() < 2) return 0;
    std::string folder = "/data/";
    std::string name(text);
    std::replace(name.begin(), name.end(), '/', '_');
    std::vector<std::string> filters(pieces.begin() + 1, pieces.end());
    TFileCriteria criteria;
    criteria.SetFilters(filters);
    std::string path = folder + name;
    if (name.find('.') == std::string::npos) path += '.';
    bool expected = true;
    for (const std::string& filter : filters) {
        std::string_view pattern = filter;
        const bool include = !pattern.empty() && pattern[0] == '>';
        if (!pattern.empty() && (pattern[0] == '>' || pattern[0] == '<')) pattern.remove_prefix(1);
        if (WildcardMatch(path, pattern)) {
            expected = include;
            break;
        }
    }
    Require(criteria.Matches(folder, name) == expected, "the path filter broke its order");
    return 0;
}

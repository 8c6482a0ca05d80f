#pragma once
// Name masks with "*" and "?", compared ignoring case for every letter, as the Windows enumeration
// does. The matching rule is the one the filters use too: "*" takes any run of characters, a "?"
// takes one character (or none at the very end of the text), and a "?" right after a "*" takes
// nothing of its own. Characters are code points; bytes that are not UTF-8 match only themselves.

#include <string>
#include <string_view>
#include <vector>

namespace corvid {

// True when the whole of `text` matches `pattern`. Runs in O(len(text) * len(pattern)) at worst,
// so hostile patterns or names cannot stall a walk.
bool WildcardMatchText(std::string_view text, std::string_view pattern);

// A mask compiled once and tested against many names.
class TNameMask {
  public:
    explicit TNameMask(std::string_view mask);

    bool Matches(std::string_view name) const;
    // "*.*" and "*" accept every name, also one without a dot.
    bool MatchesAll() const { return m_all; }
    const std::string& Text() const { return m_text; }

  private:
    bool MatchesPieces(std::string_view name) const;

    std::string m_text;
    std::u32string m_folded;    // the pattern, folded, as code points
    std::string m_asciiFolded;  // the same as bytes, when the mask is ASCII
    bool m_ascii = false;
    std::vector<std::string> m_pieces;  // an ASCII mask without "?": the texts between its stars
    bool m_starsOnly = false;
    bool m_all = false;
};

}  // namespace corvid

#include "platform/case_fold.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"

namespace corvid {
namespace {

// Folding code point by code point: what the fast ways must agree with.
std::string FoldedOneByOne(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8Char(text.data() + i, text.size() - i, cp);
        if (n == 0) {
            out += text[i++];
            continue;
        }
        AppendUtf8(out, CaseFoldChar(cp));
        i += n;
    }
    return out;
}

TEST(CaseFold, SimpleCaseFoldingOfEveryLetter) {
    struct Case {
        const char* Text;
        const char* Folded;
    };
    const Case cases[] = {
        {.Text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", .Folded = "abcdefghijklmnopqrstuvwxyz"},
        {.Text = "@[`{ 09_\\", .Folded = "@[`{ 09_\\"},  // the neighbours of the letters stay
        {.Text = "\u00c4rger \u00dcNI\u00ce", .Folded = "\u00e4rger \u00fcni\u00ee"},
        {.Text = "\u03a3\u03c3\u03c2", .Folded = "\u03c3\u03c3\u03c3"},  // sigma, and the final one
        {.Text = "\u017f\u212a\u00b5", .Folded = "sk\u03bc"},            // long s, Kelvin, micro
        {.Text = "\u0130\u0131",
         .Folded = "\u0130\u0131"},  // the dotted and dotless i have no simple folding
        {.Text = "\u1e9e", .Folded = "\u00df"},
        {.Text = "\xF0\x90\x90\x80", .Folded = "\xF0\x90\x90\xA8"},  // Deseret, beyond the first plane
        {.Text = "bad\xff\xfe"
                 "BYTES",
         .Folded = "bad\xff\xfe"
                   "bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(CaseFold(c.Text), c.Folded);
        EXPECT_EQ(FoldedOneByOne(c.Text), c.Folded);
    }
    EXPECT_TRUE(EqualCaseFolded("Software\\CLASSES", "software\\classes"));
    EXPECT_TRUE(EqualCaseFolded("\u03a3\u039f\u03a3", "\u03c3\u03bf\u03c2"));
    EXPECT_FALSE(EqualCaseFolded("Run", "Rum"));
}

// Eight bytes at a time, then byte by byte, then by code point: every way in and out of the fast
// part gives what folding one by one gives.
TEST(CaseFold, EveryLengthAndEveryPlaceOfALetterBeyondAscii) {
    const std::string ascii = "HKEY_Local@Machine[Z]`a{zAZ";
    for (std::size_t length = 0; length <= ascii.size(); ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            std::string text = ascii.substr(0, length);
            text.insert(at, "\u00c4");
            SCOPED_TRACE(text);
            std::string out = "kept ";
            AppendCaseFolded(out, text);
            EXPECT_EQ(out, "kept " + FoldedOneByOne(text));
            EXPECT_EQ(CaseFold(ascii.substr(0, length)), FoldedOneByOne(ascii.substr(0, length)));
        }
    }
}

}  // namespace
}  // namespace corvid

#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace corvid {
namespace {

TEST(CodePage, FoldsAsciiOnlyInEightBitsAndEveryLetterInSixteen) {
    const TCodePageTables& t = CodePage();
    EXPECT_EQ(t.Fold8['A'], 'a');
    EXPECT_EQ(t.Fold8['z'], 'z');
    EXPECT_EQ(t.Fold8[0xC3], 0xC3);  // UTF-8 lead bytes are left alone
    EXPECT_EQ(t.Fold16[u'A'], u'a');
    EXPECT_EQ(t.Fold16[u'\u00C9'], u'\u00E9');  // É -> é
    EXPECT_EQ(t.Fold16[u'\u0416'], u'\u0436');  // Ж -> ж
    EXPECT_EQ(t.Fold16[0xD800], 0xD800);
    EXPECT_EQ(t.Same16[0x1234], 0x1234);
}

TEST(CodePage, DelimitersAreWhatIsNeitherLetterNorDigit) {
    const TCodePageTables& t = CodePage();
    EXPECT_TRUE(t.Delim8[0]);
    EXPECT_TRUE(t.Delim8[' ']);
    EXPECT_TRUE(t.Delim8['.']);
    EXPECT_FALSE(t.Delim8['a']);
    EXPECT_FALSE(t.Delim8['7']);
    EXPECT_FALSE(t.Delim8[0xC3]);  // bytes of multi-byte characters belong to words
    EXPECT_TRUE(t.Delim16[0]);
    EXPECT_TRUE(t.Delim16[u' ']);
    EXPECT_FALSE(t.Delim16[u'\u00E9']);
    EXPECT_FALSE(t.Delim16[u'\u0436']);
    EXPECT_TRUE(t.Delim16[u'\u2014']);  // em dash
}

}  // namespace
}  // namespace corvid

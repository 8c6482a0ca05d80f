// What the read-only key view shows of a key of a hive: its path, time and values, each value's data
// as a result row shows it.

#include "registry/key_view.h"

#include <gtest/gtest.h>

#include "platform/registry/offline_registry.h"
#include "tests/registry/scoped_zone.h"
#include "tests/support/hive_builder.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using test::HiveValue;

// A REG_MULTI_SZ as Windows stores it: each string in UTF-16LE with its NUL, then one more NUL.
HiveValue MultiValue(std::string name, std::initializer_list<std::string_view> strings) {
    // For "first" and "second" this makes 12 + 14 + 2 = 28 bytes. Adding a zero after each char is
    // valid UTF-16LE for ASCII text, so keep the strings passed in to that.
    std::string bytes;
    for (std::string_view s : strings) {
        for (char c : s) bytes += {c, '\0'};
        bytes += std::string(2, '\0');
    }
    bytes += std::string(2, '\0');
    return {std::move(name), kRegMultiSz, bytes};
}

class KeyViewTest : public testing::Test {
  protected:
    KeyViewTest() {
        // Byte values are given with an explicit length because a literal alone would end at its
        // first NUL: the QWORD would shrink from 8 bytes to 1. The order of the values here is the
        // order the view is expected to show.
        test::HiveBuilder()
            .Key("Corvid\\Kinds", {test::SzValue("", "the default"),
                                   test::SzValue("Path", "%SystemRoot%\\corvid", kRegExpandSz),
                                   MultiValue("Lines", {"first", "second"}),
                                   test::DwordValue("Count", 300),
                                   {"Big", kRegQword, std::string("\x01\0\0\0\0\0\0\0", 8)},
                                   {"Blob", kRegBinary, std::string("\xde\xad\xbe\xef", 4)},
                                   {"Huge", kRegBinary, std::string(5000, '\x7f')},
                                   test::SzValue("Naïve", "crème brûlée")})
            .Time("Corvid\\Kinds", 133486850450000000ull)  // 2024-01-02 16:04:05 UTC
            .Key("Corvid\\Kinds\\Child")
            .Key("Corvid\\Empty")
            .Write(file);
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed load is reported
        // with EXPECT.
        TOfflineLoad load = LoadHiveFileRegistry(file);
        EXPECT_TRUE(load.Registry) << load.Error;
        registry = load.Registry;
    }

    // Members are initialised in the order declared, so tree has to stay above file, whose path
    // comes from it.
    test::TempTree tree;
    // The file's name becomes the key under HKLM that holds its content: SOFTWARE here, H in the
    // last test.
    std::string file = tree.Path("SOFTWARE");
    std::shared_ptr<const TRegistry> registry;
};

TEST_F(KeyViewTest, ValuesOfEveryTypeAreShownAsTheResultsShowThem) {
    // The expected time is in UTC; pinning the zone keeps it independent of the machine's setting.
    test::ScopedZone utc("UTC0");
    const TKeyViewRead read = ReadKeyView(*registry, "Hive file " + file, "hklm\\SOFTWARE\\corvid\\kinds");
    ASSERT_TRUE(read.View) << read.Error;
    const TKeyView& view = *read.View;
    // The hive's short name is expanded, while the rest stays as the caller typed it:
    // "corvid\\kinds", although the hive stores "Corvid\\Kinds".
    EXPECT_EQ(view.Path, "HKEY_LOCAL_MACHINE\\SOFTWARE\\corvid\\kinds");  // the hive's full name
    EXPECT_EQ(view.Time, "02 Jan 2024 16:04:05");
    EXPECT_EQ(view.Source, "Hive file " + file);
    EXPECT_EQ(view.Subkeys, 1u);
    // Rows are matched by position. Numbers are shown padded to their full width, then in decimal:
    // 300 is 0x12c, so a DWORD shows 0x0000012c.
    const struct {
        const char* Name;
        const char* Type;
        std::string Data;
    } expected[] = {
        {"(Default)", "REG_SZ", "the default"},
        {"Path", "REG_EXPAND_SZ", "%SystemRoot%\\corvid"},  // as stored, not expanded
        {"Lines", "REG_MULTI_SZ", "first | second"},
        {"Count", "REG_DWORD", "0x0000012c (300)"},
        {"Big", "REG_QWORD", "0x0000000000000001 (1)"},
        {"Blob", "REG_BINARY", "de ad be ef"},
        {"Huge", "REG_BINARY", ""},  // checked below
        {"Naïve", "REG_SZ", "crème brûlée"},
    };
    ASSERT_EQ(view.Values.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(view.Values[i].Name, expected[i].Name);
        EXPECT_EQ(view.Values[i].Type, expected[i].Type);
        // Index 6 is "Huge", whose Data in the table is a placeholder. Moving rows means changing
        // this index and the one below.
        if (i != 6) {
            EXPECT_EQ(view.Values[i].Data, expected[i].Data);
        }
    }
    // 5000 bytes would be 15000 characters: the view shows the start.
    const std::string& huge = view.Values[6].Data;
    // Each character of this text is one byte, so the cut lands exactly on the limit and the three
    // dots come on top.
    EXPECT_EQ(huge.size(), kMaxShownData + 3);
    EXPECT_TRUE(huge.starts_with("7f 7f 7f"));
    EXPECT_TRUE(huge.ends_with("..."));
}

TEST_F(KeyViewTest, AKeyWithoutValuesOrThatIsNotThereIsTold) {
    // A key without values still yields a View; an unset View is how a missing key is told.
    const TKeyViewRead empty = ReadKeyView(*registry, "here", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvid\\Empty");
    ASSERT_TRUE(empty.View);
    EXPECT_TRUE(empty.View->Values.empty());
    EXPECT_EQ(empty.View->Subkeys, 0u);

    const TKeyViewRead missing = ReadKeyView(*registry, "Hive file " + file, "HKLM\\SOFTWARE\\Nothing");
    EXPECT_FALSE(missing.View);
    // The message repeats the path as asked for, with HKLM unexpanded, and the source text the
    // caller passed.
    EXPECT_EQ(missing.Error, "There is no key HKLM\\SOFTWARE\\Nothing in Hive file " + file + ".");
}

// The cut falls between characters, never inside one.
TEST(KeyViewData, ALongStringIsCutBetweenCharacters) {
    test::TempTree tree;
    std::string text;
    while (text.size() < kMaxShownData + 10) text += "é";  // two bytes each
    // The "x" moves every "é" to an odd offset, so an even limit splits one. With a limit of 10,
    // "x" and four "é" fill 9 bytes and the fifth would straddle the cut.
    text = "x" + text;                                     // the cut now falls inside one
    test::HiveBuilder().Key("K", {test::SzValue("Long", text)}).Write(tree.Path("H"));
    TOfflineLoad load = LoadHiveFileRegistry(tree.Path("H"));
    ASSERT_TRUE(load.Registry) << load.Error;
    const TKeyViewRead read = ReadKeyView(*load.Registry, "", "HKLM\\H\\K");
    ASSERT_TRUE(read.View) << read.Error;
    const std::string& data = read.View->Values[0].Data;
    ASSERT_TRUE(data.ends_with("..."));
    const std::string kept = data.substr(0, data.size() - 3);
    // What is kept must be an unaltered start of the text, with no replacement character at the
    // cut.
    EXPECT_EQ(kept, text.substr(0, kept.size()));
    EXPECT_EQ((kept.size() - 1) % 2, 0u);  // whole "é"s after the "x"
    // Not an equality, because stepping back to a character boundary can leave the text a byte
    // short of the limit.
    EXPECT_LE(kept.size(), kMaxShownData);
}

}  // namespace
}  // namespace corvid

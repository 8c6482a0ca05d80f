/*
 * Tests the find command at two levels. The parsing tests hand an argument list straight to
 * ParseFindArguments and compare the fields of the filled TFindCommand. The others build a small
 * temporary tree, run the whole command through RunFind, and compare its exit status, the paths on
 * its output and the summary on its error stream.
 */
#include "cli/find_command.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "platform/file_attributes.h"
#include "platform/file_time.h"
#include "tests/cli/command_run.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

using test::Result;

Result RunFind(const Strings& args) {
    return test::RunCommand(RunFindCommand, args);
}

TEST(FindCommand, ParsesValues) {
    TFindCommand c;
    std::string error;
    ASSERT_TRUE(ParseFindArguments(
        {"--min-size", "2K", "--max-size=1G", "--modified-after", "2024-03-10", "--modified-before", "12:30",
         "--accessed-after", "2024-03-10 08:15:30", "--name", "*.c;*.h", "--filter", ">*.c", "--filter",
         "*/gen/*", "-0", "/src", "2>/usr/include"},
        c, error))
        << error;
    // Sizes count in powers of 1,024: 2K is 2 * 1,024 = 2,048 and 1G is 2^30.
    EXPECT_EQ(c.Criteria.Size.Min, 2048);
    EXPECT_EQ(c.Criteria.Size.Max, 1LL << 30);
    EXPECT_EQ(c.Criteria.TimeStamps.ModifiedAfter, EncodeDate(2024, 3, 10));
    // A time without a date is kept as the bare time of day; with a date, as for AccessedAfter,
    // the two are added.
    EXPECT_DOUBLE_EQ(c.Criteria.TimeStamps.ModifiedBefore, EncodeTime(12, 30, 0));
    EXPECT_DOUBLE_EQ(c.Criteria.TimeStamps.AccessedAfter, EncodeDate(2024, 3, 10) + EncodeTime(8, 15, 30));
    EXPECT_EQ(c.Criteria.Files.FileName(), "*.c;*.h");
    EXPECT_EQ(c.Criteria.Files.Filters(), (Strings{">*.c", "*/gen/*"}));
    // Locations are joined in the order given, each closed by a semicolon, the last one too.
    EXPECT_EQ(c.Criteria.Files.Location(), "/src;2>/usr/include;");
    EXPECT_TRUE(c.NulSeparated);
}

TEST(FindCommand, AllComesFirstThenAttributesInOrder) {
    TFindCommand c;
    std::string error;
    ASSERT_TRUE(
        ParseFindArguments({"--attr", "Directory=set", "--all", "--attr", "Directory=anyset"}, c, error));
    const TAttributesCriteria& a = c.Criteria.Attributes;
    EXPECT_EQ(a.Status(kAttrDirectory), fsAnySet);
    EXPECT_EQ(a.Status(kAttrHidden), fsIgnore);  // cleared by --all although it came later

    TFindCommand d;
    ASSERT_TRUE(ParseFindArguments({"--hidden"}, d, error));
    EXPECT_EQ(d.Criteria.Attributes.Status(kAttrHidden), fsIgnore);
    EXPECT_EQ(d.Criteria.Attributes.Status(kAttrDirectory), fsUnset);  // the rest keeps the defaults
}

TEST(FindCommand, PrintsFullPathsInWalkOrderAndTheSummary) {
    test::TempTree tree;
    tree.File("b.txt", "hello world");
    tree.File("sub/c.txt", "HELLO");
    tree.File("sub/d.log", "hello");
    tree.File(".hidden/e.txt", "hello");
    Result r = RunFind({"--name", "*.txt", "--contains", "hello", tree.Root()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, tree.Path("b.txt") + "\n" + tree.Path("sub/c.txt") + "\n");
    // The two folders are the root and sub; .hidden is not entered by default. The whole error
    // text must match, so an extra warning would fail here.
    EXPECT_TRUE(std::regex_match(r.err, std::regex("2 folder\\(s\\) searched and 2 file\\(s\\) found - "
                                                   "[0-9]+\\.[0-9]{3} second\\(s\\)\n")))
        << r.err;

    Result all = RunFind({"--all", "-0", "--case-sensitive", "--contains", "HELLO", tree.Root()});
    // Appended as a char, because the literal "\0" would end at once and add nothing.
    EXPECT_EQ(all.out, tree.Path("sub/c.txt") + '\0');
}

TEST(FindCommand, NothingFoundIsStillSuccess) {
    test::TempTree tree;
    Result r = RunFind({"--name", "*.none", tree.Root()});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err.rfind("1 folder(s) searched and 0 file(s) found - ", 0), 0u);
}

// x/y/up leads back to the root. The walk must count the root, x and y once each and print the
// file once.
TEST(FindCommand, SymlinkLoopEnds) {
    test::TempTree tree;
    tree.File("x/y/file.txt");
    tree.Symlink("x/y/up", "../..");
    Result r = RunFind({tree.Root()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, tree.Path("x/y/file.txt") + "\n");
    EXPECT_EQ(r.err.rfind("3 folder(s) searched and 1 file(s) found", 0), 0u);
}

}  // namespace
}  // namespace corvid

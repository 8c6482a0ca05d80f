#include "cli/dups_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "duplicates/dup_row.h"
#include "platform/file_attributes.h"
#include "results/saved_list.h"
#include "results/sort_keys.h"
#include "tests/cli/command_run.h"
#include "tests/support/qt_printers.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

using test::Result;

Result RunDups(const Strings& args) {
    return test::RunCommand(RunDupsCommand, args);
}

struct Line {
    std::string bytes, crc, path;
};

// The printed groups, each a list of lines; fails the test on a line of another shape.
std::vector<std::vector<Line>> ParseGroups(const std::string& out) {
    std::vector<std::vector<Line>> groups(1);
    std::istringstream in(out);
    static const std::regex shape("([0-9]+) ([0-9]+) (/.*)");
    for (std::string text; std::getline(in, text);) {
        if (text.empty()) {
            groups.emplace_back();
            continue;
        }
        std::smatch m;
        EXPECT_TRUE(std::regex_match(text, m, shape)) << text;
        if (m.size() == 4) groups.back().push_back({m[1], m[2], m[3]});
    }
    if (groups.back().empty()) groups.pop_back();
    return groups;
}

// The groups as sets of paths, a path through a link taken to where it leads (the walk meets a
// linked folder either before or after the folder itself).
std::set<std::set<std::string>> PathSets(const std::vector<std::vector<Line>>& groups) {
    std::set<std::set<std::string>> sets;
    for (const auto& g : groups) {
        std::set<std::string> paths;
        for (const Line& l : g) paths.insert(std::filesystem::weakly_canonical(l.path).string());
        sets.insert(paths);
    }
    return sets;
}

TEST(DupsCommand, StartsFromThePageAttributesAndTakesItsOptions) {
    TDupsCommand c;
    std::string error;
    ASSERT_TRUE(ParseDupsArguments(
        {"--no-zero", "--save", "out/list", "--min-size=1K", "--name", "*.jpg", "/photos"}, c, error))
        << error;
    EXPECT_TRUE(c.HideZeroSize);
    EXPECT_EQ(c.SavePath, "out/list.cvqq");  // as the page's save dialog: a bare name gets the extension
    EXPECT_EQ(c.Criteria.Size.Min, 1024);
    EXPECT_EQ(c.Criteria.Files.FileName(), "*.jpg");
    EXPECT_EQ(c.Criteria.Files.Location(), "/photos;");
    EXPECT_EQ(c.Criteria.Attributes.Status(kAttrDirectory), fsUnset);
    EXPECT_EQ(c.Criteria.Attributes.Status(kAttrHidden), fsAnySet);

    TDupsCommand d;
    ASSERT_TRUE(ParseDupsArguments({"--save=a.list.cvqq", "--all"}, d, error));
    EXPECT_EQ(d.SavePath, "a.list.cvqq");
    EXPECT_EQ(d.Criteria.Attributes.Status(kAttrDirectory), fsIgnore);
}

TEST(DupsCommand, PrintsGroupsInListOrderAndThePageSummary) {
    test::TempTree tree;
    tree.File("a.txt", "0123456789");
    tree.File("sub/b.txt", "0123456789");
    tree.File(".hidden/c.txt", "0123456789");
    tree.File("d.bin", "123456789");
    tree.File("e.bin", "123456789");
    tree.File("f.bin", "abcdefghij");
    tree.File("unique", "xyz");
    tree.File("empty1");
    tree.File("sub/empty2");
    tree.Symlink("again", "sub");  // walked once: the folder was met already
    tree.Fifo("pipe");

    Result r = RunDups({tree.Root()});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto groups = ParseGroups(r.out);
    const std::string root = std::filesystem::weakly_canonical(tree.Root()).string() + "/";
    EXPECT_EQ(PathSets(groups),
              (std::set<std::set<std::string>>{{root + "a.txt", root + "sub/b.txt", root + ".hidden/c.txt"},
                                               {root + "d.bin", root + "e.bin"},
                                               {root + "empty1", root + "sub/empty2"}}))
        << r.out;
    std::size_t rows = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        rows += groups[g].size();
        for (const Line& l : groups[g]) {
            EXPECT_EQ(l.bytes, groups[g][0].bytes);
            EXPECT_EQ(l.crc, groups[g][0].crc);
        }
        if (g > 0) {
            EXPECT_LE(CompareText(QString::fromStdString(groups[g - 1][0].crc),
                                  QString::fromStdString(groups[g][0].crc)),
                      0);
        }
    }
    EXPECT_EQ(groups[0][0].crc, "0");  // the empty files: "0" sorts first
    // The root, sub and .hidden: the link to sub is not walked again.
    EXPECT_TRUE(
        std::regex_match(r.err, std::regex("3 folder\\(s\\) searched and 7 file\\(s\\) found - "
                                           "[0-9]+\\.[0-9]{3} second\\(s\\)\nFound 7 Identical Files\n")))
        << r.err;

    Result noZero = RunDups({"--no-zero", tree.Root()});
    EXPECT_EQ(PathSets(ParseGroups(noZero.out)),
              (std::set<std::set<std::string>>{{root + "a.txt", root + "sub/b.txt", root + ".hidden/c.txt"},
                                               {root + "d.bin", root + "e.bin"}}));
}

TEST(DupsCommand, NothingFoundIsStillSuccess) {
    test::TempTree tree;
    tree.File("a", "1");
    Result r = RunDups({tree.Root()});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("\nFound 0 Identical Files\n"), std::string::npos) << r.err;
}

TEST(DupsCommand, SavesTheListTheWindowReopens) {
    test::TempTree tree;
    tree.File("x/a.dat", "same bytes");
    tree.File("y/b.dat", "same bytes");
    tree.File("c.dat", "other byte");
    const std::string saved = tree.Path("result");

    Result r = RunDups({"--save", saved, tree.Root()});
    ASSERT_EQ(r.status, 0) << r.err;
    TResultRows rows;
    ASSERT_EQ(LoadResultList(rows, QString::fromStdString(saved + ".cvqq")), QString());
    const auto groups = ParseGroups(r.out);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(rows.size(), groups[0].size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(CellCount(rows[i]), kDupCellCount);
        EXPECT_EQ(rows[i].FullPath().toStdString(), groups[0][i].path);
        EXPECT_EQ(CellText(rows[i], kDupCrc).toStdString(), groups[0][i].crc);
        EXPECT_EQ(CellText(rows[i], kDupBytes), "10");
        EXPECT_EQ(CellText(rows[i], kDupSize), "1KB");
    }

    Result unwritable = RunDups({"--save", tree.Path("no/such/folder/list.cvqq"), tree.Root()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("list.cvqq"), std::string::npos) << unwritable.err;
}

}  // namespace
}  // namespace corvid

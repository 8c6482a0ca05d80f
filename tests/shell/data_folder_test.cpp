/*
 * Checks where the program's data folder is placed and that it is created when absent. Each test
 * sets XDG_DATA_HOME or HOME to a place in a temporary tree, calls ResolveDataFolder and compares
 * the path, the error text and the disk.
 */
#include "platform/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using test::ScopedEnv;

// Points XDG_DATA_HOME and HOME into a temporary tree for the test's lifetime.
class DataFolderTest : public testing::Test {
  protected:
    static bool IsFolder(const std::string& path) {
        struct stat st {};
        // A failed stat counts as no folder, and so does a file of that name.
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    test::TempTree tree;

  private:
    ScopedEnv m_xdg{"XDG_DATA_HOME"};
    ScopedEnv m_home{"HOME"};
};

TEST_F(DataFolderTest, CreatedUnderXdgDataHomeAndRecreatedWhenDeleted) {
    setenv("XDG_DATA_HOME", tree.Dir("data").c_str(), 1);
    TDataFolder first = ResolveDataFolder();
    // The path ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(first.Path, tree.Path("data/Corvid+/"));
    EXPECT_TRUE(first.Error.empty());
    EXPECT_TRUE(IsFolder(first.Path));
    rmdir(first.Path.c_str());
    TDataFolder again = ResolveDataFolder();
    EXPECT_TRUE(again.Error.empty());
    EXPECT_TRUE(IsFolder(again.Path));
}

TEST_F(DataFolderTest, FallsBackToHomeWhenXdgIsUnsetOrRelative) {
    tree.Dir("home/.local/share");
    setenv("HOME", tree.Path("home").c_str(), 1);
    // A null pointer stands for an unset variable. A relative XDG_DATA_HOME must be ignored as if
    // it were unset.
    for (const char* xdg : {static_cast<const char*>(nullptr), "relative/path"}) {
        if (xdg)
            setenv("XDG_DATA_HOME", xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(ResolveDataFolder().Path, tree.Path("home/.local/share/Corvid+/"));
    }
}

TEST_F(DataFolderTest, FailureIsReportedButThePathStands) {
    // Only one level is created: a missing parent is a failure to report, not to paper over.
    setenv("XDG_DATA_HOME", tree.Path("missing/share").c_str(), 1);
    // The path is returned even when the folder could not be made, so callers must look at Error.
    TDataFolder d = ResolveDataFolder();
    EXPECT_EQ(d.Path, tree.Path("missing/share/Corvid+/"));
    EXPECT_NE(d.Error.find("Cannot create the folder"), std::string::npos);
    EXPECT_FALSE(IsFolder(d.Path));
}

}  // namespace
}  // namespace corvid

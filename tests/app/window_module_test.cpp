// Where the program finds its window's module: beside it in the build folder, in the module folder
// of an installed tree (laid out as `cmake --install` lays it out).

#include "app/window_module.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

std::string ModuleOf(const test::TempTree& tree, const std::string& programFolder) {
    return WindowModulePath(tree.Path(programFolder)).string();
}

TEST(WindowModule, BesideTheProgramElseInTheInstalledModuleFolder) {
    test::TempTree tree;
    const std::string bin = std::string("usr/") + CORVID_INSTALL_BINDIR;
    tree.Dir(bin);
    const std::string installed =
        tree.File(std::string("usr/") + CORVID_INSTALL_MODULEDIR + "/corvid-seek-window.so", "module");
    const std::string built = tree.File("build/corvid-seek-window.so", "module");
    tree.Dir("moved/bin");

    EXPECT_EQ(ModuleOf(tree, bin), installed);
    EXPECT_EQ(ModuleOf(tree, bin + "/"), installed);
    EXPECT_EQ(ModuleOf(tree, "build"), built);
    // Nowhere: the installed place, which the message then names.
    EXPECT_EQ(ModuleOf(tree, "moved/bin"),
              tree.Path(std::string("moved/") + CORVID_INSTALL_MODULEDIR + "/corvid-seek-window.so"));
    // A module put beside an installed program is the one it loads (as in the build folder).
    const std::string beside = tree.File(bin + "/corvid-seek-window.so", "module");
    EXPECT_EQ(ModuleOf(tree, bin), beside);
}

}  // namespace
}  // namespace corvid

/*
 * Checks how UsableLocations divides a list of location entries into those to search and those to
 * report, and how NotAvailableText words the report. One table of cases runs against a small
 * temporary tree that holds two folders and a plain file, plus a path that is never created.
 */
#include "ui/common/location_picker.h"

#include <gtest/gtest.h>

#include "tests/support/qt_printers.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

TEST(UsableLocationsTest, FoldersThatAreNotThereAreLeftOutAndNamed) {
    test::TempTree tree;
    const QString a = QString::fromStdString(tree.Dir("a"));
    const QString b = QString::fromStdString(tree.Dir("b"));
    const QString file = QString::fromStdString(tree.File("file.txt"));
    const QString gone = QString::fromStdString(tree.Path("gone"));
    // An entry that loses nothing comes back as written, "b;" with its semicolon. One that loses a
    // folder is put together again: "a ; gone;b;" becomes "a;b;", without the spaces.
    const struct {
        const char* Case;
        QStringList Entries;
        QStringList Usable;
        QStringList Unavailable;
    } cases[] = {
        {.Case = "all there", .Entries = {a, b + ";"}, .Usable = {a, b + ";"}, .Unavailable = {}},
        {.Case = "a missing folder and a file",
         .Entries = {gone, a, file},
         .Usable = {a},
         .Unavailable = {gone, file}},
        // An entry of several folders keeps the ones that are there.
        {.Case = "several in one entry",
         .Entries = {a + " ; " + gone + ";" + b + ";"},
         .Usable = {a + ";" + b + ";"},
         .Unavailable = {gone}},
        // A drive list comes from the mount table: it is not asked again.
        {.Case = "a drive list",
         .Entries = {a + " ;\n" + gone + " ;\n"},
         .Usable = {a + " ;\n" + gone + " ;\n"},
         .Unavailable = {}},
        {.Case = "a depth prefix",
         .Entries = {"2>" + gone, "1-3>" + a},
         .Usable = {"1-3>" + a},
         .Unavailable = {"2>" + gone}},
        {.Case = "nothing", .Entries = {}, .Usable = {}, .Unavailable = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // Fresh for each case, so paths reported by one case cannot show up in the next.
        QStringList unavailable;
        EXPECT_EQ(UsableLocations(c.Entries, unavailable), c.Usable);
        EXPECT_EQ(unavailable, c.Unavailable);
    }
    // The lines are joined by a newline, with none after the last.
    EXPECT_EQ(NotAvailableText({gone, file}), gone + "is Not Available\n" + file + "is Not Available");
}

}  // namespace
}  // namespace corvid

// The shell's small services: the command line's argument, the system's name and what uninstalling
// removes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "shell/os_name.h"
#include "shell/start_argument.h"
#include "shell/uninstall.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using TKind = TStartArgument::TKind;

TEST(StartArgument, OnlyTheFirstCountsAndTheEndingIsComparedExactly) {
    struct Case {
        QStringList arguments;
        TKind kind;
    };
    // A single argument is judged by its ending; with two, even a first one ending in .cvq is a
    // plain location.
    const Case cases[] = {
        {.arguments = {}, .kind = TKind::None},
        {.arguments = {"/data/photos"}, .kind = TKind::Location},
        {.arguments = {"/data/found.cvq"}, .kind = TKind::FindList},
        {.arguments = {"/data/found.cvqq"}, .kind = TKind::DuplicateList},
        {.arguments = {"/data/found.CVQ"}, .kind = TKind::Location},            // letter case counts
        {.arguments = {"/data/found.cvq.txt"}, .kind = TKind::Location},        // the ending, not a part
        {.arguments = {"/data/found.cvq", "/other"}, .kind = TKind::Location},  // two: a location only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const TStartArgument start = ClassifyStartArguments(c.arguments);
        EXPECT_EQ(start.Kind, c.kind);
        // first() must not be called on an empty list, and with no arguments there is no path to
        // compare.
        if (!c.arguments.isEmpty()) {
            EXPECT_EQ(start.Path, c.arguments.first());
        }
    }
    // A relative path comes back absolute, resolved against the current folder of the process.
    EXPECT_EQ(ClassifyStartArguments({"relative/place"}).Path,
              QDir::current().absoluteFilePath("relative/place"));
}

TEST(OperatingSystemName, FromOsRelease) {
    test::TempTree tree;
    struct Case {
        const char* file;
        const char* name;
    };
    // PRETTY_NAME is used alone when present; otherwise NAME and VERSION are joined with a blank,
    // after the quotes and backslashes are taken off. Text with neither gives "Linux".
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"# comment\nNAME=Fedora\nVERSION='39 (Workstation \\'Edition\\')'\n",
         "Fedora 39 (Workstation 'Edition')"},
        {"garbage without equals\n\0\xff", "Linux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tree.File("os-release", c.file);
        EXPECT_EQ(OperatingSystemName(QString::fromStdString(path)), c.name);
    }
    // A file that cannot be opened gives the same fallback name as one without usable lines.
    EXPECT_EQ(OperatingSystemName(QString::fromStdString(tree.Path("missing"))), "Linux");
}

TEST(Uninstall, SavedDataGoesOnlyWhenAskedTo) {
    test::TempTree tree;
    test::ScopedEnv config("XDG_CONFIG_HOME", tree.Dir("config"));
    // Setting the variable alone is not enough, as QSettings works out its folders once per
    // process and an earlier test may have caused that already.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(tree.Path("config")));
    // Run before each removal, because the first one deletes the pages and the second must start
    // from the full set again.
    auto fill = [&] {
        for (const char* name : {"fdata.dat", "1.mht", "8.mht", "1A.mht", "1B.mht", ".hidden"})
            tree.File(std::string("data/Corvid+/") + name, "x");
        // The temporary object is destroyed at the end of the statement and writes the value then.
        QSettings(QStringLiteral("Tarnwick"), QStringLiteral("rookery")).setValue("ffhistory/ff", "a>");
    };
    // The slash at the end matters: the checks below append file names directly to this string.
    const QString folder = QString::fromStdString(tree.Path("data/Corvid+/"));

    fill();
    // With false, the generated pages go, while fdata.dat and the search history stay.
    RemoveProgramData(folder, false);
    EXPECT_TRUE(QFile::exists(folder + "fdata.dat"));
    for (const char* gone : {"1.mht", "8.mht", "1A.mht", "1B.mht"})
        EXPECT_FALSE(QFile::exists(folder + gone)) << gone;
    EXPECT_EQ(QSettings(QStringLiteral("Tarnwick"), QStringLiteral("rookery")).value("ffhistory/ff"), "a>");

    fill();
    RemoveProgramData(folder, true);
    EXPECT_FALSE(QFile::exists(folder + "fdata.dat"));
    EXPECT_TRUE(QFile::exists(folder + ".hidden"));  // a hidden file is not ours to remove
    // Asks whether the key exists, since an emptied value would not count as removed.
    EXPECT_FALSE(QSettings(QStringLiteral("Tarnwick"), QStringLiteral("rookery")).contains("ffhistory/ff"));
}

}  // namespace
}  // namespace corvid

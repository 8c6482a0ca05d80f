/*
 * Checks what installing and uninstalling the desktop integration does to a user's folders: which
 * files appear, when they are rewritten, whose files are left alone and whether launchers pass odd
 * paths on intact. Setup points the data and configuration folders into a temporary tree and puts
 * RecordingTools in place of the system's database tools. Tests then install, often again with
 * something changed, and compare the report, the files on disk and the recorded tool runs. Other
 * tests act as a launcher themselves, or start the shell and real desktop tools, to see what the
 * written text means to them.
 */
#include "shell/desktop_integration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/qt_printers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// The space in the folder name makes quoting necessary in each command line, so a missing quote
// shows in the expected texts.
const QString kProgram = QStringLiteral("/opt/Corvid Seek/bin/corvid-seek");

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A missing file reads as an empty string, so searches in it find nothing; tests that care whether
// a file exists use State.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FileState {
    bool exists = false;
    mode_t mode = 0;
    ino_t inode = 0;
    time_t mtime = 0;
};

// lstat looks at the entry itself and does not follow a link. A missing entry gives exists = false
// and zeros, and the mask keeps the permission bits without the file type.
FileState State(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return {};
    return {true, static_cast<mode_t>(st.st_mode & 07777), st.st_ino, st.st_mtime};
}

// The tools as the real ones behave for the next start: they leave their database beside the files.
class RecordingTools : public TDesktopTools {
  public:
    // A test makes another program count as installed by adding its name here, as the Thunar test
    // does.
    QStringList present = {QStringLiteral("update-mime-database"), QStringLiteral("update-desktop-database")};
    QStringList runs;  // "program folder"

    // Answers from the list alone, so the result does not depend on what the test machine has
    // installed.
    bool Exists(const QString& program) const override { return present.contains(program); }
    bool Run(const QString& program, const QStringList& arguments, QString&) override {
        runs << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        // The database is left in the folder given as first argument, because a later install
        // checks for it: without these files each start would run the tools again.
        // "update-mime-database" contains "mime" and leaves mime.cache; the other name does not
        // and leaves mimeinfo.cache.
        QFile cache(arguments.value(0) +
                    (program.contains(QLatin1String("mime")) ? "/mime.cache" : "/mimeinfo.cache"));
        return cache.open(QIODevice::WriteOnly) && cache.write("db") == 2;
    }
};

// Every line of `text` that begins with `key` (as "Exec=").
QStringList LinesStartingWith(const std::string& text, const QString& key) {
    QStringList found;
    // Returns what follows the key, without the key itself: "Exec=" on the line "Exec=/bin/x %f"
    // gives "/bin/x %f".
    for (const QString& line : Q(text).split(QLatin1Char('\n')))
        if (line.startsWith(key)) found << line.mid(key.size());
    return found;
}

// The first argument of a desktop entry's Exec value, read by the rules a launcher follows: the
// string escapes, then the quoting of arguments, then "%%".
QString FirstExecArgument(const QString& value) {
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // First layer: a pair of backslashes becomes one. A backslash in the program path passes
        // two layers of escaping, so it stands as four in the file, two after this loop and one
        // after the next.
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size() && value[i + 1] == QLatin1Char('\\')) {
            unescaped += QLatin1Char('\\');
            ++i;
        } else {
            unescaped += value[i];
        }
    }
    // A value that does not begin with a quote gives an empty string, so a command written without
    // quotes fails the comparison with the program path.
    if (!unescaped.startsWith(QLatin1Char('"'))) return {};
    QString argument;
    // Second layer: reads up to the closing quote, and a backslash makes the next character
    // literal, so an escaped quote inside the path does not end the argument.
    for (qsizetype i = 1; i < unescaped.size() && unescaped[i] != QLatin1Char('"'); ++i) {
        if (unescaped[i] == QLatin1Char('\\')) ++i;
        argument += unescaped[i];
    }
    return argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// What a POSIX shell makes of `word` (the way Nemo and Thunar split their command lines).
QString ShellWord(const QString& word) {
    QProcess sh;
    // The word is pasted in unquoted so that the shell itself undoes the quoting. If it fell into
    // several words, printf would repeat its format and join them without the space, and the
    // result would differ from the path.
    sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s' ") + word});
    sh.waitForFinished(10000);
    return QString::fromUtf8(sh.readAllStandardOutput());
}

class DesktopIntegrationTest : public testing::Test {
  protected:
    // Calls with the same program give the same folders, so a second install in a test meets the
    // files of the first. DataDirs stays empty, meaning no system package is present unless a test
    // adds one.
    TDesktopIntegrationSetup Setup(const QString& program = kProgram) {
        TDesktopIntegrationSetup setup;
        setup.ProgramPath = program;
        setup.Folders = {.DataHome = Q(tree.Dir("data")),
                         .ConfigHome = Q(tree.Dir("config")),
                         .ConfigDirs = {Q(tree.Dir("etc-xdg"))}};
        setup.Tools = &tools;
        return setup;
    }
    std::string Data(const std::string& rel) { return tree.Path("data/" + rel); }
    std::string Config(const std::string& rel) { return tree.Path("config/" + rel); }
    std::string Uca() { return Config("Thunar/uca.xml"); }

    test::TempTree tree;
    RecordingTools tools;
};

// Compares permission bits and chosen whole lines of each file, then the report, the list of paths
// and the tool runs. Files that are executed or need the executable bit are expected at 0755, the
// rest at 0644.
TEST_F(DesktopIntegrationTest, WritesEachFileWithItsContentAndMode) {
    const TDesktopIntegrationReport report = InstallDesktopIntegration(Setup());
    EXPECT_TRUE(report.Ok()) << report.Errors;
    struct Expected {
        std::string path;
        mode_t mode;
        std::vector<const char*> lines;  // each must be a whole line of the file
    };
    const std::vector<Expected> files = {
        {Data("mime/packages/corvid-seek.xml"),
         0644,
         {"  <mime-type type=\"application/x-corvid-seek-search\">",
          "    <glob pattern=\"*.cvq\" case-sensitive=\"true\"/>",
          "      <match type=\"string\" offset=\"0\" value=\"LVF\"/>",
          "  <mime-type type=\"application/x-corvid-seek-duplicates\">",
          "    <glob pattern=\"*.cvqq\" case-sensitive=\"true\"/>"}},
        {Data("applications/corvid-seek.desktop"),
         0644,
         {"[Desktop Entry]", "Type=Application", "Exec=\"/opt/Corvid Seek/bin/corvid-seek\" %F",
          "MimeType=application/x-corvid-seek-search;application/x-corvid-seek-duplicates;"}},
        {Data("kio/servicemenus/corvid-seek.desktop"),
         0755,
         {"Type=Service", "MimeType=inode/directory;", "Name=Search Files   CS",
          "Exec=\"/opt/Corvid Seek/bin/corvid-seek\" %f"}},
        {Data("nemo/actions/corvid-seek-folder.nemo_action"),
         0644,
         {"[Nemo Action]", "Name=Search Files   CS", "Exec='/opt/Corvid Seek/bin/corvid-seek' %F",
          "Selection=s", "Extensions=dir;"}},
        {Data("nemo/actions/corvid-seek-background.nemo_action"),
         0644,
         {"Name=Search Files  CS", "Exec='/opt/Corvid Seek/bin/corvid-seek' %P", "Selection=none",
          "Extensions=any;"}},
        {Data("nautilus/scripts/Search Files   CS"),
         0755,
         {"#!/bin/sh", "target=${NAUTILUS_SCRIPT_SELECTED_FILE_PATHS-}",
          "exec '/opt/Corvid Seek/bin/corvid-seek' \"$target\""}},
        {Config("caja/scripts/Search Files   CS"),
         0755,
         {"#!/bin/sh", "    target=${CAJA_SCRIPT_CURRENT_URI-}",
          "exec '/opt/Corvid Seek/bin/corvid-seek' \"$target\""}},
        // Written, not enabled: nothing links it into default.target.wants.
        {Config("systemd/user/corvid-seek-index.service"),
         0644,
         {"[Service]", "ExecStart=\"/opt/Corvid Seek/bin/corvid-seek\" index --watch",
          "WantedBy=default.target"}},
    };
    QStringList expectedPaths;
    // The paths are collected in the order of the table, and both the report and
    // IntegrationFilePaths must give that same order.
    for (const Expected& f : files) {
        SCOPED_TRACE(f.path);
        expectedPaths << Q(f.path);
        const FileState state = State(f.path);
        ASSERT_TRUE(state.exists);
        EXPECT_EQ(state.mode, f.mode);
        const std::string text = Read(f.path);
        // Each file carries the mark by which a later install or uninstall knows it as the
        // program's own.
        EXPECT_NE(text.find(kOwnMark), std::string::npos);
        const QStringList lines = Q(text).split(QLatin1Char('\n'));
        for (const char* line : f.lines) EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
        // The user's default applications are never ours to set.
        EXPECT_EQ(text.find("inode/directory;") != std::string::npos,
                  f.path.find("servicemenus") != std::string::npos);
    }
    EXPECT_EQ(report.Written, expectedPaths);
    EXPECT_EQ(IntegrationFilePaths(Setup().Folders), expectedPaths);
    // Each tool runs once, after the files are written. The MIME tool gets the "mime" folder and
    // not "mime/packages", the desktop tool gets the folder of the entries.
    EXPECT_EQ(tools.runs,
              (QStringList{QStringLiteral("update-mime-database ") + Q(Data("mime")),
                           QStringLiteral("update-desktop-database ") + Q(Data("applications"))}));
    // Neither place for default applications may be created, and the index service may not be
    // linked into a target.
    EXPECT_FALSE(State(Config("mimeapps.list")).exists);
    EXPECT_FALSE(State(Config("systemd/user/default.target.wants/corvid-seek-index.service")).exists);
    EXPECT_FALSE(State(Data("applications/mimeapps.list")).exists);
    // No Thunar here: no uca.xml, which would hide the actions a Thunar installed later comes with.
    EXPECT_FALSE(State(Uca()).exists);
}

// Installation runs at every start, so an unchanged setup must cost no write and no tool run. Time
// stamps and inodes are recorded first and compared after a second install.
TEST_F(DesktopIntegrationTest, AFileIsRewrittenOnlyWhenItsBytesDiffer) {
    ASSERT_TRUE(InstallDesktopIntegration(Setup()).Ok());
    std::vector<std::pair<std::string, FileState>> before;
    for (const QString& path : IntegrationFilePaths(Setup().Folders)) {
        // The times are set far into the past so that any write shows, even one within the same
        // second as the first install. SetTimes takes a path inside the tree, hence the root is
        // cut off the front.
        tree.SetTimes(path.toStdString().substr(tree.Root().size()), 1000000000, 1000000000);
        before.emplace_back(path.toStdString(), State(path.toStdString()));
    }
    tools.runs.clear();
    // Done after the states were recorded: the comparison below therefore asks for the old 0755,
    // so the install must restore the bit without rewriting the file or listing it as written.
    chmod(Data("nautilus/scripts/Search Files   CS").c_str(), 0644);  // the executable bit lost

    const TDesktopIntegrationReport same = InstallDesktopIntegration(Setup());
    EXPECT_TRUE(same.Ok()) << same.Errors;
    EXPECT_TRUE(same.Written.isEmpty()) << same.Written;
    EXPECT_TRUE(tools.runs.isEmpty()) << tools.runs;
    for (const auto& [path, state] : before) {
        SCOPED_TRACE(path);
        const FileState now = State(path);
        // A new inode would mean the file was replaced by another, a new time that it was written
        // in place. Checking both catches either way of rewriting.
        EXPECT_EQ(now.inode, state.inode);
        EXPECT_EQ(now.mtime, state.mtime);
        EXPECT_EQ(now.mode, state.mode);
    }

    // The program moved: the files that name it change, the file types do not.
    const TDesktopIntegrationReport moved =
        InstallDesktopIntegration(Setup(QStringLiteral("/usr/bin/corvid-seek")));
    EXPECT_TRUE(moved.Ok()) << moved.Errors;
    // Seven of the eight files contain the program path. The MIME package does not, so it stays
    // and only the desktop database is refreshed.
    EXPECT_EQ(moved.Written.size(), 7);
    EXPECT_FALSE(moved.Written.contains(Q(Data("mime/packages/corvid-seek.xml"))));
    EXPECT_EQ(tools.runs, QStringList{QStringLiteral("update-desktop-database ") + Q(Data("applications"))});
    EXPECT_NE(Read(Data("applications/corvid-seek.desktop")).find("Exec=\"/usr/bin/corvid-seek\" %F"),
              std::string::npos);

    // A database missing since (the tool was installed later, or the user removed it) is built.
    tools.runs.clear();
    // The files stay as they are while one database is gone, so the tool has to run although
    // Written is empty, and only for the folder whose database is missing.
    unlink(Data("mime/mime.cache").c_str());
    EXPECT_TRUE(InstallDesktopIntegration(Setup(QStringLiteral("/usr/bin/corvid-seek"))).Written.isEmpty());
    EXPECT_EQ(tools.runs, QStringList{QStringLiteral("update-mime-database ") + Q(Data("mime"))});
}

// Ownership is decided by the mark in the content, not by the name: a script at exactly our path
// but without the mark is the user's, while files beside ours are not looked at.
TEST_F(DesktopIntegrationTest, OnlyOurOwnFilesAreWrittenAndRemoved) {
    // A script of the user's own that happens to have our name, and their other files.
    const std::string userScript =
        tree.File("config/caja/scripts/Search Files   CS", "#!/bin/sh\necho mine\n");
    const std::string otherAction =
        tree.File("data/nemo/actions/other.nemo_action", "[Nemo Action]\nName=Other\n");
    const std::string mimeapps =
        tree.File("config/mimeapps.list", "[Default Applications]\ntext/plain=x.desktop\n");
    const std::string otherMime = tree.File("data/mime/packages/other.xml", "<mime-info/>\n");

    const TDesktopIntegrationReport install = InstallDesktopIntegration(Setup());
    // One error for the one occupied path; the other files are still installed, as the seven
    // removals further down show.
    ASSERT_EQ(install.Errors.size(), 1) << install.Errors;
    EXPECT_TRUE(install.Errors[0].contains(QStringLiteral("is not Corvid Seek's"))) << install.Errors;
    EXPECT_EQ(Read(userScript), "#!/bin/sh\necho mine\n");

    tools.runs.clear();
    const TDesktopIntegrationReport uninstall = UninstallDesktopIntegration(Setup());
    EXPECT_TRUE(uninstall.Ok()) << uninstall.Errors;
    EXPECT_EQ(uninstall.Removed.size(), 7) << uninstall.Removed;
    // Of the eight known paths, the one with the user's script must still exist after uninstalling
    // and the others must be gone.
    for (const QString& path : IntegrationFilePaths(Setup().Folders))
        EXPECT_EQ(State(path.toStdString()).exists, path.toStdString() == userScript) << path;
    EXPECT_EQ(Read(userScript), "#!/bin/sh\necho mine\n");
    EXPECT_EQ(Read(otherAction), "[Nemo Action]\nName=Other\n");
    EXPECT_EQ(Read(mimeapps), "[Default Applications]\ntext/plain=x.desktop\n");
    EXPECT_EQ(Read(otherMime), "<mime-info/>\n");
    // Removing a type or an entry also makes the databases stale, so uninstalling refreshes both.
    EXPECT_EQ(tools.runs,
              (QStringList{QStringLiteral("update-mime-database ") + Q(Data("mime")),
                           QStringLiteral("update-desktop-database ") + Q(Data("applications"))}));
    // Nothing left to remove: nothing is removed and no database is touched.
    tools.runs.clear();
    EXPECT_TRUE(UninstallDesktopIntegration(Setup()).Removed.isEmpty());
    EXPECT_TRUE(tools.runs.isEmpty());
}

// A system package's desktop entry and MIME package serve the user: none of ours is written beside
// them (the program would show twice in the menu), one written before the package came is taken
// away, and the folder actions, which a package cannot put in the user's folders, stay.
TEST_F(DesktopIntegrationTest, WhatASystemPackageInstalledIsNotCopiedForTheUser) {
    struct Case {
        const char* Name;
        bool Entry;
        bool Package;
    };
    // The entry and the MIME package are judged separately: a system copy of one must not cause
    // the user's copy of the other to be removed.
    const Case cases[] = {
        {.Name = "entry and types", .Entry = true, .Package = true},
        {.Name = "the entry only", .Entry = true, .Package = false},
        {.Name = "the types only", .Entry = false, .Package = true},
    };
    const QString id = QLatin1String(kApplicationId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case has its own folder tree, so files left by one case cannot satisfy the next.
        const std::string root = std::string(c.Name) + "/";
        TDesktopIntegrationSetup setup = Setup();
        setup.Folders = {
            .DataHome = Q(tree.Dir(root + "data")),
            .ConfigHome = Q(tree.Dir(root + "config")),
            .ConfigDirs = {Q(tree.Dir(root + "etc-xdg"))},
            .DataDirs = {Q(tree.Dir(root + "usr-local-share")), Q(tree.Dir(root + "usr-share"))}};
        const QString userEntry =
            setup.Folders.DataHome + QStringLiteral("/applications/corvid-seek.desktop");
        const QString userPackage = setup.Folders.DataHome + QStringLiteral("/mime/packages/corvid-seek.xml");
        // The first install meets empty system folders and must write both files for the user;
        // otherwise the removal tested below would have nothing to remove.
        ASSERT_TRUE(InstallDesktopIntegration(setup).Ok());
        ASSERT_TRUE(QFileInfo::exists(userEntry) && QFileInfo::exists(userPackage));

        // Then the package is installed.
        if (c.Entry)
            tree.File(
                root + "usr-share/applications/" + id.toStdString() + ".desktop",
                ApplicationEntry(QStringLiteral("/usr/bin/corvid-seek"), TEntryOwner::System).toStdString());
        if (c.Package)
            tree.File(root + "usr-share/mime/packages/" + id.toStdString() + ".xml",
                      MimePackageXml(TEntryOwner::System).toStdString());
        // Drops the runs of the first install, so the comparison below sees those caused by the
        // removals.
        tools.runs.clear();
        const TDesktopIntegrationReport report = InstallDesktopIntegration(setup);
        EXPECT_TRUE(report.Ok()) << report.Errors;
        EXPECT_TRUE(report.Written.isEmpty()) << report.Written;
        // The expected lists are built in the order the report uses, the MIME package before the
        // entry. A database is refreshed only if a file in its folder was taken away.
        QStringList removed, runs;
        if (c.Package) {
            removed << userPackage;
            runs << QStringLiteral("update-mime-database ") + setup.Folders.DataHome +
                        QStringLiteral("/mime");
        }
        if (c.Entry) {
            removed << userEntry;
            runs << QStringLiteral("update-desktop-database ") + setup.Folders.DataHome +
                        QStringLiteral("/applications");
        }
        EXPECT_EQ(report.Removed, removed);
        EXPECT_EQ(tools.runs, runs);
        EXPECT_EQ(QFileInfo::exists(userEntry), !c.Entry);
        EXPECT_EQ(QFileInfo::exists(userPackage), !c.Package);
        // The remaining integration files must still exist in every case.
        for (const QString& path : IntegrationFilePaths(setup.Folders)) {
            if (path != userEntry && path != userPackage) {
                EXPECT_TRUE(QFileInfo::exists(path)) << path;
            }
        }

        // The next start has nothing to do.
        tools.runs.clear();
        // Once the user's copies are gone the result is stable: a further install neither writes
        // them again nor reports a removal.
        const TDesktopIntegrationReport again = InstallDesktopIntegration(setup);
        EXPECT_TRUE(again.Written.isEmpty() && again.Removed.isEmpty() && again.Ok()) << again.Errors;
        EXPECT_TRUE(tools.runs.isEmpty()) << tools.runs;
    }
}

// The user's own file where our entry would be is theirs still when the package's entry is used.
TEST_F(DesktopIntegrationTest, AUsersOwnEntryStaysBesideTheSystemPackage) {
    const std::string own =
        tree.File("data/applications/corvid-seek.desktop", "[Desktop Entry]\nName=Mine\n");
    TDesktopIntegrationSetup setup = Setup();
    setup.Folders.DataDirs = {Q(tree.Dir("usr-share"))};
    tree.File("usr-share/applications/" + std::string(kApplicationId) + ".desktop",
              ApplicationEntry(QStringLiteral("/usr/bin/corvid-seek"), TEntryOwner::System).toStdString());
    // No copy of ours is wanted at this path while the system entry exists, so the user's file is
    // no conflict and gives no error. Without the system entry, a file without the mark in our
    // place is reported, as the Caja script above is.
    const TDesktopIntegrationReport report = InstallDesktopIntegration(setup);
    EXPECT_TRUE(report.Ok()) << report.Errors;
    EXPECT_FALSE(report.Removed.contains(Q(own)));
    EXPECT_EQ(Read(own), "[Desktop Entry]\nName=Mine\n");
}

// The package's copies are the user's, without our mark (no start rewrites or removes them) and with
// the program's own icon: one definition of the types and the entry.
TEST(DesktopIntegrationFiles, TheSystemCopiesDifferFromTheUsersInTheMarkAndTheIconOnly) {
    const QString program = QStringLiteral("/usr/bin/corvid-seek");
    const QString icon = QLatin1String(kApplicationId);
    struct Case {
        const char* Name;
        QByteArray User, System;
        QString UserIcon, SystemIcon;
    };
    const Case cases[] = {
        {.Name = "desktop entry",
         .User = ApplicationEntry(program),
         .System = ApplicationEntry(program, TEntryOwner::System),
         .UserIcon = QStringLiteral("Icon=system-search"),
         .SystemIcon = QStringLiteral("Icon=") + icon},
        {.Name = "MIME package",
         .User = MimePackageXml(),
         .System = MimePackageXml(TEntryOwner::System),
         .UserIcon = QStringLiteral("    <icon name=\"system-search\"/>"),
         .SystemIcon = QStringLiteral("    <icon name=\"%1\"/>").arg(icon)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(c.User.contains(kOwnMark));
        EXPECT_FALSE(c.System.contains(kOwnMark));
        QStringList expected;
        // Derives the system copy from the user's copy: lines with the mark are dropped, the one
        // icon line is exchanged, the rest is taken over in order. Comparing the whole result
        // makes any further difference between the two fail.
        for (const QString& line : QString::fromUtf8(c.User).split(QLatin1Char('\n')))
            if (!line.contains(QLatin1String(kOwnMark)))
                expected << (line == c.UserIcon ? c.SystemIcon : line);
        EXPECT_EQ(QString::fromUtf8(c.System).split(QLatin1Char('\n')), expected);
    }
}

// An unset variable, an empty one and one with nothing but relative folders all fall back to the
// two standard folders.
TEST(DesktopIntegrationFiles, ThePackagesFoldersAreReadFromTheEnvironment) {
    struct Case {
        const char* Value;  // nullptr: not set
        QStringList DataDirs;
    };
    const QStringList standard = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    // Relative folders are ignored, as the rules say.
    const Case cases[] = {
        {.Value = nullptr, .DataDirs = standard},
        {.Value = "", .DataDirs = standard},
        {.Value = "/opt/share/:relative/share::/usr/share",
         .DataDirs = {QStringLiteral("/opt/share"), QStringLiteral("/usr/share")}},
        {.Value = "relative", .DataDirs = standard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value ? c.Value : "(not set)");
        test::ScopedEnv saved("XDG_DATA_DIRS");
        if (c.Value)
            setenv("XDG_DATA_DIRS", c.Value, 1);
        else
            unsetenv("XDG_DATA_DIRS");
        // Read anew in each case, after the variable has been set, so a value remembered from an
        // earlier call would fail here.
        EXPECT_EQ(TXdgFolders::FromEnvironment().DataDirs, c.DataDirs);
    }
}

// Thunar keeps the user's actions and ours in one shared file, so it cannot be replaced as a
// whole. Ours is inserted, changed and removed while the other bytes stay as they were.
TEST_F(DesktopIntegrationTest, ThunarsActionsOfTheUserStayByteForByte) {
    const std::string lf =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- my actions -->\n"
        "<actions>\n"
        "<action>\n\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
        "\t<unique-id>1600000000000000-1</unique-id>\n"
        "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
        "\t<description>Example &amp; more</description>\n\t<patterns>*</patterns>\n\t<directories/>\n"
        "</action>\n"
        "<action><name>Zip</name><unique-id>2</unique-id><command>zip -r %n.zip %N</command>"
        "<patterns>*</patterns><other-files/></action>\n"
        "</actions>\n";
    std::string crlf;
    // Turns each line feed into CR LF, so both versions differ in their line ends alone.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    struct Case {
        const char* name;
        std::string uca;
    };
    for (const Case& c :
         {Case{"LF", lf}, Case{"CR LF", crlf}, Case{"one line", "<actions><action/></actions>"}}) {
        SCOPED_TRACE(c.name);
        tree.File("config/Thunar/uca.xml", c.uca);
        // Permissions narrower than the usual 0644 show whether an edit keeps the mode or sets its
        // own.
        chmod(Uca().c_str(), 0600);
        ASSERT_TRUE(InstallDesktopIntegration(Setup()).Ok());
        const std::string installed = Read(Uca());
        EXPECT_EQ(State(Uca()).mode, 0600) << "the user's file keeps its permissions";
        // Well-formed, with the user's actions first and ours once, its command quoting the program.
        QXmlStreamReader xml(QByteArray::fromStdString(installed));
        QStringList ids, commands;
        // readElementText moves the reader to the end of its element, so the two checks in one
        // pass do not count an element twice.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("unique-id"))
                ids << xml.readElementText();
            if (xml.isStartElement() && xml.name() == QLatin1String("command"))
                commands << xml.readElementText();
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString();
        // Must hold before last() is called, which needs a list that is not empty.
        ASSERT_FALSE(ids.isEmpty());
        EXPECT_EQ(ids.last(), QLatin1String(kThunarActionId));
        EXPECT_EQ(ids.count(QLatin1String(kThunarActionId)), 1);
        EXPECT_EQ(commands.last(), QStringLiteral("'/opt/Corvid Seek/bin/corvid-seek' %f"));
        // The inserted action uses the line ends of the file around it: a file without CR LF gets
        // none, and a CR LF file keeps them.
        EXPECT_EQ(installed.find("\r\n") != std::string::npos, c.uca.find("\r\n") != std::string::npos);

        // A second start finds it in place; a moved program is put in the same place.
        const FileState state = State(Uca());
        EXPECT_TRUE(InstallDesktopIntegration(Setup()).Written.isEmpty());
        // The same inode, together with an empty Written, shows that the file was not replaced
        // when the action was already right.
        EXPECT_EQ(State(Uca()).inode, state.inode);
        ASSERT_TRUE(InstallDesktopIntegration(Setup(QStringLiteral("/usr/bin/corvid-seek"))).Ok());
        const std::string moved = Read(Uca());
        // The program word shrinks from 34 to 22 bytes with its quotes, so the file must be
        // exactly 12 bytes shorter. A second copy of the action or stray white space would change
        // that sum.
        EXPECT_EQ(moved.size(), installed.size() - std::string("'/opt/Corvid Seek/bin/corvid-seek'").size() +
                                    std::string("'/usr/bin/corvid-seek'").size());

        // Uninstalling gives the user's file back exactly as it was.
        ASSERT_TRUE(UninstallDesktopIntegration(Setup()).Ok());
        // The file names the moved program at this point while Setup() names the first one, so the
        // action must be recognised without relying on its command. The bytes inserted around it
        // must go as well.
        EXPECT_EQ(Read(Uca()), c.uca);
    }
}

// Creating a user file hides the system's actions from Thunar, so a file is made only with those
// actions copied in, or when there are none and Thunar is installed.
TEST_F(DesktopIntegrationTest, ThunarsFileIsMadeOnlyForThunarAndNeverOverABrokenOne) {
    // Installed Thunar and no file of the user's: the system's actions are copied with ours.
    const std::string system =
        "<?xml version=\"1.0\"?>\n<actions>\n<action><name>Sys</name>"
        "<unique-id>s1</unique-id><command>x</command></action>\n</actions>\n";
    tree.File("etc-xdg/Thunar/uca.xml", system);
    ASSERT_TRUE(InstallDesktopIntegration(Setup()).Ok());
    const std::string copied = Read(Uca());
    // Everything before the closing tag must match the system file byte for byte; our action goes
    // in just before that tag.
    EXPECT_EQ(copied.substr(0, system.size() - std::string("</actions>\n").size()),
              system.substr(0, system.size() - std::string("</actions>\n").size()));
    EXPECT_NE(copied.find(kThunarActionId), std::string::npos);

    // No system file, no user file: only when Thunar is there.
    unlink(Uca().c_str());
    unlink(tree.Path("etc-xdg/Thunar/uca.xml").c_str());
    // With neither file present and Thunar not among the present tools, the install succeeds and
    // creates nothing.
    ASSERT_TRUE(InstallDesktopIntegration(Setup()).Ok());
    EXPECT_FALSE(State(Uca()).exists);
    tools.present << QStringLiteral("thunar");
    ASSERT_TRUE(InstallDesktopIntegration(Setup()).Ok());
    EXPECT_NE(Read(Uca()).find(kThunarActionId), std::string::npos);

    // A file that is not a list of actions, or not well-formed, is reported and left alone.
    for (const char* broken : {"<actions><action>", "not xml at all", "<other/>"}) {
        SCOPED_TRACE(broken);
        tree.File("config/Thunar/uca.xml", broken);
        const TDesktopIntegrationReport install = InstallDesktopIntegration(Setup());
        // Unclosed elements, plain text and a wrong root element are treated alike: one error and
        // unchanged bytes. Uninstalling reports the file as well, since it cannot tell whether our
        // action is in it.
        ASSERT_EQ(install.Errors.size(), 1);
        EXPECT_TRUE(install.Errors[0].contains(QStringLiteral("was left as it is"))) << install.Errors;
        EXPECT_EQ(Read(Uca()), broken);
        EXPECT_EQ(UninstallDesktopIntegration(Setup()).Errors.size(), 1);
        EXPECT_EQ(Read(Uca()), broken);
    }

    // Kept elsewhere behind a link (a dotfiles folder): the file is changed where it lives.
    tree.File("dotfiles/uca.xml", "<actions>\n</actions>\n");
    // The broken file of the last round is removed first to make room for the link.
    unlink(Uca().c_str());
    tree.Symlink("config/Thunar/uca.xml", tree.Path("dotfiles/uca.xml"));
    ASSERT_TRUE(InstallDesktopIntegration(Setup()).Ok());
    // lstat shows the link itself. Saving by renaming a new file over the path would turn the link
    // into a plain file and leave the one in the dotfiles folder unchanged.
    EXPECT_TRUE(S_ISLNK([&] {
        struct stat st {};
        lstat(Uca().c_str(), &st);
        return st.st_mode;
    }()));
    EXPECT_NE(Read(tree.Path("dotfiles/uca.xml")).find(kThunarActionId), std::string::npos);
    ASSERT_TRUE(UninstallDesktopIntegration(Setup()).Ok());
    EXPECT_EQ(Read(tree.Path("dotfiles/uca.xml")), "<actions>\n</actions>\n");
}

// Each launcher format has its own layers of escaping. The test undoes them in the order the
// launcher would and must arrive at the original path, so a layer that is missing or applied twice
// fails for one of these names.
TEST_F(DesktopIntegrationTest, EveryLauncherHandsThePathOverIntact) {
    const std::vector<QString> programs = {QStringLiteral("/opt/Corvid Seek/corvid-seek"),
                                           QStringLiteral("/home/o'brien/bin/corvid-seek"),
                                           QStringLiteral("/tmp/a \"quoted\" dir/corvid-seek"),
                                           QStringLiteral("/tmp/$HOME and `id`/corvid-seek"),
                                           QStringLiteral("/tmp/back\\slash/100% sure/corvid-seek"),
                                           QStringLiteral("/tmp/ünï cödé/corvid-seek")};
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        const auto firstLine = [](const QByteArray& file, const QString& key) {
            // value(0) gives an empty string when no line has the key, which then fails the
            // comparison instead of reading past the end of the list.
            return LinesStartingWith(file.toStdString(), key).value(0);
        };
        for (const QByteArray& entry : {ApplicationEntry(program), DolphinServiceMenu(program)}) {
            const QString exec = firstLine(entry, QStringLiteral("Exec="));
            EXPECT_EQ(FirstExecArgument(exec), program) << exec;
        }
        // Nemo: a key-file string, "%" codes, then split as a shell would.
        for (const QByteArray& action : {NemoFolderAction(program), NemoBackgroundAction(program)}) {
            QString exec = firstLine(action, QStringLiteral("Exec="));
            // Cuts off the space and the two-character code, leaving the quoted program word.
            exec.chop(3);  // " %F", " %P"
            exec.replace(QStringLiteral("\\\\"), QStringLiteral("\\"))
                .replace(QStringLiteral("%%"), QStringLiteral("%"));
            // The key-file backslashes and doubled percent signs are undone before the shell sees
            // the word, because the shell's quoting is the innermost layer.
            EXPECT_EQ(ShellWord(exec), program) << exec;
        }
        // The XML reader undoes the entities, so characters such as & and quotes come back as
        // text. The surrounding element provides the list the action normally stands in.
        QXmlStreamReader xml("<actions>" + ThunarAction(program) + "</actions>");
        QString command;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("command"))
                command = xml.readElementText();
        command.chop(3);  // " %f"
        // No backslash pairs are undone here, unlike for Nemo: the command is XML text and not a
        // key-file string.
        EXPECT_EQ(ShellWord(command.replace(QStringLiteral("%%"), QStringLiteral("%"))), program) << command;
    }
    // A path that cannot be carried is refused as a whole.
    for (const QString& bad : {QStringLiteral("relative/corvid-seek"), QStringLiteral("/tmp/line\nbreak")}) {
        // A relative program path and one with a line break are rejected before any file is
        // written: one error for the whole install, not one for each file.
        const TDesktopIntegrationReport report = InstallDesktopIntegration(Setup(bad));
        EXPECT_EQ(report.Errors.size(), 1) << bad.toStdString();
        EXPECT_TRUE(report.Written.isEmpty());
    }
}

// GLib looks the program of a desktop entry up before it expands "%%", so it refused the entry of a
// program installed under a path with "%": the entry starts a launcher of ours instead, which GLib
// loads and which hands every argument on unchanged.
TEST_F(DesktopIntegrationTest, AProgramPathWithAPercentSignStillLaunches) {
    const std::string args = tree.Path("args");
    const std::string program =
        tree.File("opt/100% sure/corvid-seek", "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > '" + args + "'\n");
    chmod(program.c_str(), 0755);
    const TDesktopIntegrationReport report = InstallDesktopIntegration(Setup(Q(program)));
    EXPECT_TRUE(report.Ok()) << report.Errors;
    const std::string entry = Data("applications/corvid-seek.desktop");
    // FirstExecArgument turns "%%" back into "%", so a percent sign that was merely doubled in the
    // entry would still be caught by the next check.
    const QString started =
        FirstExecArgument(LinesStartingWith(Read(entry), QStringLiteral("Exec=")).value(0));
    EXPECT_FALSE(started.contains(QLatin1Char('%'))) << started;
    // A missing launcher would give mode 0, so this covers both that it exists and that it can be
    // executed.
    EXPECT_EQ(State(started.toStdString()).mode, 0755u);

    ASSERT_EQ(
        QProcess::execute(started, {QStringLiteral("/data/My Music"), QStringLiteral("50%"), QString()}), 0);
    // A space, a percent sign and an empty argument must each arrive as one argument of its own,
    // in order.
    EXPECT_EQ(Read(args), "[/data/My Music]\n[50%]\n[]\n");

    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty()) {
        // Removes the output of the direct start, so the wait below cannot be satisfied by the old
        // file.
        unlink(args.c_str());
        QProcess launch;
        launch.setProcessChannelMode(QProcess::MergedChannels);
        launch.start(gio, {QStringLiteral("launch"), Q(entry), Q(tree.Dir("folder"))});
        ASSERT_TRUE(launch.waitForFinished(10000));
        EXPECT_EQ(launch.exitCode(), 0) << launch.readAll().toStdString();
        // The program runs after gio has handed it over.
        EXPECT_TRUE(QTest::qWaitFor([&] { return State(args).exists && !Read(args).empty(); }, 10000));
        EXPECT_EQ(Read(args), "[" + tree.Path("folder") + "]\n");
    }

    // A program that moved to a plain path needs the launcher no more; uninstall takes it too.
    ASSERT_TRUE(InstallDesktopIntegration(Setup(kProgram)).Ok());
    // The launcher exists only while the program path needs it, so moving to kProgram must clean
    // it up.
    EXPECT_FALSE(State(started.toStdString()).exists);
    ASSERT_TRUE(InstallDesktopIntegration(Setup(Q(program))).Ok());
    // Installed once more with the percent path so that a launcher is there; uninstalling must
    // list it in Removed and delete it.
    const TDesktopIntegrationReport uninstall = UninstallDesktopIntegration(Setup(Q(program)));
    EXPECT_TRUE(uninstall.Removed.contains(started)) << uninstall.Removed;
    EXPECT_FALSE(State(started.toStdString()).exists);
    // Skipping comes last, so the checks that do not need gio have already run.
    if (gio.isEmpty())
        GTEST_SKIP() << "gio is not installed (libglib2.0-bin): GLib's own launcher was not tried";
}

// Runs the installed Nautilus and Caja scripts for real, with the variables those file managers
// set, and looks at what the program receives.
TEST_F(DesktopIntegrationTest, TheScriptsPassWhatTheyAreGivenAsOneArgumentAndRunNothing) {
    // A stand-in for the program, at a path that needs quoting, writing down its arguments.
    const std::string folder = tree.Dir("it's a \"bin\" $HOME `id`");
    const std::string program = folder + "/corvid-seek";
    // With no arguments the loop prints nothing, whereas printf '[%s]\n' "$@" would still print
    // "[]". The last case depends on this difference.
    tree.File(folder.substr(tree.Root().size()) + "/corvid-seek",
              "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + tree.Path("args") + "'\n");
    chmod(program.c_str(), 0755);
    ASSERT_TRUE(InstallDesktopIntegration(Setup(Q(program))).Ok());

    const std::string trap = tree.Path("trap");
    // If any part of this name were evaluated by a shell, touch would create the trap file, whose
    // absence is checked after each run.
    const QString nasty = Q(tree.Path("a $(touch " + trap + ") `touch " + trap + "` ;x 'q' \"d\""));
    struct Case {
        const char* name;
        const char* prefix;  // of the variables
        QString selected;
        QString current;
        std::string arguments;  // what the program was handed, one "[...]" per argument
    };
    // A selection wins over the current folder, and of two selected paths only the first is handed
    // on. A plain file URI is shortened to its path; one with a percent escape and a remote one go
    // through unchanged, leaving the decoding to the program.
    const std::vector<Case> cases = {
        {"a folder chosen", "NAUTILUS", nasty + "\n/second/folder\n", QStringLiteral("file:///x"),
         "[" + nasty.toStdString() + "]\n"},
        {"the background, plain URI", "NAUTILUS", QString(), QStringLiteral("file:///home/me/Music"),
         "[/home/me/Music]\n"},
        {"the background, escaped URI", "CAJA", QString(), QStringLiteral("file:///home/me/My%20Music"),
         "[file:///home/me/My%20Music]\n"},
        {"a remote folder", "CAJA", QString(), QStringLiteral("sftp://host/dir"), "[sftp://host/dir]\n"},
        {"nothing at all", "NAUTILUS", QString(), QString(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A script that started nothing would otherwise be judged by the arguments of the previous
        // case.
        unlink(tree.Path("args").c_str());
        const std::string prefix = c.prefix;
        const std::string script = prefix == "CAJA" ? Config("caja/scripts/Search Files   CS")
                                                    : Data("nautilus/scripts/Search Files   CS");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A null QString leaves the variable out of the environment, so the scripts also run with
        // one or both not set.
        if (!c.selected.isNull()) env.insert(Q(prefix + "_SCRIPT_SELECTED_FILE_PATHS"), c.selected);
        if (!c.current.isNull()) env.insert(Q(prefix + "_SCRIPT_CURRENT_URI"), c.current);
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(Q(script), {});  // as the file manager starts it: by its executable bit
        ASSERT_TRUE(run.waitForFinished(10000)) << run.errorString().toStdString();
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        EXPECT_EQ(Read(tree.Path("args")), c.arguments);
        EXPECT_FALSE(State(trap).exists) << "a file name was run as a command";
    }
    // The program turns the escaped URI of a background into its folder.
    EXPECT_EQ(LocalPathOfArgument(QStringLiteral("file:///home/me/My%20Music")),
              QStringLiteral("/home/me/My Music"));
    // Only a file URI is translated: a remote address and an ordinary path come back unchanged.
    EXPECT_EQ(LocalPathOfArgument(QStringLiteral("sftp://host/dir")), QStringLiteral("sftp://host/dir"));
    EXPECT_EQ(LocalPathOfArgument(QStringLiteral("/plain/path")), QStringLiteral("/plain/path"));
}

// With the real tools where this machine has them: the MIME package is accepted and the two types
// are known by their globs and magic; the desktop entry passes the validator.
TEST_F(DesktopIntegrationTest, TheRealToolsAcceptTheFiles) {
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed (shared-mime-info)";
    // Quotes, a dollar sign and a space in the program path put the escaping in front of the real
    // parsers too.
    TDesktopIntegrationSetup setup = Setup(QStringLiteral("/opt/it's \"odd\" $x/corvid-seek"));
    // Without tools of its own in the setup, the install runs the system's programs, which
    // ToolsRun then lists.
    setup.Tools = nullptr;
    const TDesktopIntegrationReport report = InstallDesktopIntegration(setup);
    EXPECT_TRUE(report.Ok()) << report.Errors;
    EXPECT_TRUE(report.ToolsRun.contains(QStringLiteral("update-mime-database")));
    const std::string globs = Read(Data("mime/globs2"));
    // A line in globs2 has the form weight:type:pattern:flags. The search starts at the first
    // colon, so the weight is not fixed, and "cs" shows that the pattern is case-sensitive.
    EXPECT_NE(globs.find(":application/x-corvid-seek-search:*.cvq:cs"), std::string::npos) << globs;
    EXPECT_NE(globs.find(":application/x-corvid-seek-duplicates:*.cvqq:cs"), std::string::npos) << globs;
    EXPECT_NE(Read(Data("mime/magic")).find("application/x-corvid-seek-search"), std::string::npos);
    // Only the search type is recognised by content. Both kinds of list begin with the same mark,
    // so the duplicates type is told by its file name alone.
    EXPECT_EQ(Read(Data("mime/magic")).find("application/x-corvid-seek-duplicates"), std::string::npos);

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The MIME checks above have already run when this skips, so a machine without the validator
    // still tests that half.
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {Q(Data("applications/corvid-seek.desktop"))});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    // Exit code 0 still allows warnings, so the output must be empty too. It is unread at this
    // point: the readAll in the line above is evaluated only when that check fails.
    EXPECT_TRUE(validate.readAll().trimmed().isEmpty());
    // This file is written by the real update-desktop-database and maps each type to the entries
    // that open it.
    EXPECT_NE(Read(Data("applications/mimeinfo.cache"))
                  .find("application/x-corvid-seek-search=corvid-seek.desktop"),
              std::string::npos);
}

// In a unit file systemd expands "%" specifiers and "$" variables, so both are doubled to stand
// for themselves. Quotes are added only where needed: "/opt/100%/cs" becomes /opt/100%%/cs without
// them, while a path with a space, quote or backslash is enclosed and its quotes and backslashes
// escaped.
TEST(SystemdExecArgument, SpecifiersVariablesAndQuotesCannotChangeTheCommand) {
    const struct {
        const char* Path;
        const char* Word;
    } cases[] = {
        {"/usr/bin/corvid-seek", "/usr/bin/corvid-seek"},
        {"/opt/Corvid Seek/corvid-seek", "\"/opt/Corvid Seek/corvid-seek\""},
        {"/opt/100%/cs", "/opt/100%%/cs"},
        {"/opt/$HOME/cs", "/opt/$$HOME/cs"},
        {"/opt/a\"b\\c;d/cs", "\"/opt/a\\\"b\\\\c;d/cs\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        // Compared as a whole word, so quotes around a plain path would fail just as missing ones
        // would.
        EXPECT_EQ(SystemdExecArgument(QString::fromUtf8(c.Path)), QString::fromUtf8(c.Word));
    }
}

}  // namespace
}  // namespace corvid

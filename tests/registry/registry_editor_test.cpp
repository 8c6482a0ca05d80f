/*
 * Checks the jump to a registry key in Wine's regedit and the environment its commands get.
 * JumpToKey is handed a fake launcher that records each call instead of starting a process, so the
 * tests can read program, arguments and environment afterwards. The jump has two steps whose order
 * matters: a waited-for "reg add" stores the key as LastKey, then regedit is started detached. The
 * tables feed in one failure or one set of locale variables per row.
 */
#include "registry/registry_editor.h"

#include <gtest/gtest.h>

#include "tests/registry/fake_launcher.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using test::FakeLauncher;

TEST(RegistryEditor, WritesTheLastKeyThenStartsRegedit) {
    test::TempTree tree;
    const QString prefix = QString::fromStdString(tree.Dir("prefix"));
    FakeLauncher launcher;
    // A key path is data: quotes, spaces, a leading option-like character and a would-be shell
    // command all go through as one argument.
    const QString key =
        QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\My \"App\"; rm -rf ~ $(x)\\\u00e9t\u00e9");
    TJumpOutcome outcome = JumpToKey(key, prefix, launcher);
    EXPECT_EQ(outcome.Error, TJumpError::None) << outcome.Message.toStdString();
    // The calls are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(launcher.Calls.size(), 2u);

    // This call is not detached: regedit reads LastKey when it opens, so the value must be stored
    // before the second call is made.
    const FakeLauncher::Call& set = launcher.Calls[0];
    EXPECT_FALSE(set.Detached);
    EXPECT_EQ(set.Program, "/usr/bin/wine");
    // The key must sit unchanged between /d and /f as one list element. /f makes reg overwrite an
    // existing LastKey without asking, as there is nobody to answer a prompt.
    EXPECT_EQ(
        set.Arguments,
        (QStringList{"reg", "add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit",
                     "/v", "LastKey", "/t", "REG_SZ", "/d", key, "/f"}));
    const FakeLauncher::Call& start = launcher.Calls[1];
    EXPECT_TRUE(start.Detached);
    EXPECT_EQ(start.Program, "/usr/bin/wine");
    EXPECT_EQ(start.Arguments, QStringList{"regedit"});
    // Both calls need the same WINEPREFIX; otherwise the value would be written to one registry
    // and regedit would open another.
    for (const FakeLauncher::Call& c : launcher.Calls) {
        EXPECT_EQ(c.Environment.value("WINEPREFIX"), prefix);
        EXPECT_EQ(c.Environment.value("WINEDEBUG"), "-all");
    }
}

TEST(RegistryEditor, FailuresAreReportedAndStopTheSequence) {
    test::TempTree tree;
    const QString prefix = QString::fromStdString(tree.Dir("prefix"));
    // Wine, RegAdd and DetachedStarts set up the fake launcher and Prefix goes to JumpToKey;
    // Error, Calls and MessageHolds are what must come back.
    struct Case {
        const char* Name;
        QString Wine;
        QString Prefix;
        TProcessOutcome RegAdd;
        bool DetachedStarts;
        TJumpError Error;
        std::size_t Calls;
        const char* MessageHolds;
    };
    const TProcessOutcome ok{.Started = true, .Finished = true, .ExitCode = 0, .Error = {}};
    const Case cases[] = {
        {.Name = "no wine",
         .Wine = "",
         .Prefix = prefix,
         .RegAdd = ok,
         .DetachedStarts = true,
         .Error = TJumpError::NoWine,
         .Calls = 0,
         .MessageHolds = "apt install wine"},
        {.Name = "no prefix",
         .Wine = "/usr/bin/wine",
         .Prefix = prefix + "/missing",
         .RegAdd = ok,
         .DetachedStarts = true,
         .Error = TJumpError::NoPrefix,
         .Calls = 0,
         .MessageHolds = "There is no Wine prefix"},
        {.Name = "reg add fails",
         .Wine = "/usr/bin/wine",
         .Prefix = prefix,
         .RegAdd = {.Started = true, .Finished = true, .ExitCode = 1, .Error = {}},
         .DetachedStarts = true,
         .Error = TJumpError::LastKeyNotSet,
         .Calls = 1,
         .MessageHolds = "exit status 1"},
        {.Name = "reg add hangs",
         .Wine = "/usr/bin/wine",
         .Prefix = prefix,
         .RegAdd = {.Started = true, .Finished = false, .ExitCode = -1, .Error = "timed out"},
         .DetachedStarts = true,
         .Error = TJumpError::LastKeyNotSet,
         .Calls = 1,
         .MessageHolds = "did not finish"},
        {.Name = "wine does not start",
         .Wine = "/usr/bin/wine",
         .Prefix = prefix,
         .RegAdd = {.Started = false, .Finished = false, .ExitCode = -1, .Error = "Permission denied"},
         .DetachedStarts = true,
         .Error = TJumpError::LastKeyNotSet,
         .Calls = 1,
         .MessageHolds = "Permission denied"},
        {.Name = "regedit does not start",
         .Wine = "/usr/bin/wine",
         .Prefix = prefix,
         .RegAdd = ok,
         .DetachedStarts = false,
         .Error = TJumpError::EditorNotStarted,
         .Calls = 2,
         .MessageHolds = "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeLauncher launcher;
        launcher.Wine = c.Wine;
        launcher.RegAdd = c.RegAdd;
        launcher.DetachedStarts = c.DetachedStarts;
        TJumpOutcome outcome = JumpToKey(QStringLiteral("HKEY_USERS"), c.Prefix, launcher);
        EXPECT_EQ(outcome.Error, c.Error);
        // The count shows where the sequence stopped: 0 when wine or the prefix is missing, 1 when
        // "reg add" fails in some way and regedit must not follow, 2 when regedit itself was
        // tried.
        EXPECT_EQ(launcher.Calls.size(), c.Calls);
        EXPECT_TRUE(outcome.Message.contains(QString::fromUtf8(c.MessageHolds)))
            << outcome.Message.toStdString();
    }
    EXPECT_FALSE(RunningOnWow64());
}

TEST(RegistryEditor, WineGetsAUtf8CharacterSetAndKeepsTheLanguage) {
    struct Case {
        const char* Name;
        std::vector<std::pair<QString, QString>> Given;
        std::vector<std::pair<QString, QString>> Expected;  // an empty value: not set
    };
    // The first variable set among LC_ALL, LC_CTYPE and LANG decides the character set. With
    // LANG=de_DE.ISO-8859-1, adding LC_CTYPE=C.UTF-8 changes the characters while LANG still picks
    // German. With LC_ALL=C an added LC_CTYPE would have no effect, so LC_ALL itself is replaced.
    const Case cases[] = {
        {.Name = "UTF-8 already",
         .Given = {{"LANG", "de_DE.UTF-8"}},
         .Expected = {{"LANG", "de_DE.UTF-8"}, {"LC_CTYPE", ""}}},
        {.Name = "utf8 spelling",
         .Given = {{"LC_ALL", "fr_FR.utf8"}},
         .Expected = {{"LC_ALL", "fr_FR.utf8"}, {"LC_CTYPE", ""}}},
        {.Name = "latin1 language",
         .Given = {{"LANG", "de_DE.ISO-8859-1"}},
         .Expected = {{"LANG", "de_DE.ISO-8859-1"}, {"LC_CTYPE", "C.UTF-8"}}},
        {.Name = "nothing set", .Given = {}, .Expected = {{"LC_CTYPE", "C.UTF-8"}, {"LC_ALL", ""}}},
        {.Name = "LC_ALL overrides",
         .Given = {{"LC_ALL", "C"}, {"LC_CTYPE", "en_US.UTF-8"}},
         .Expected = {{"LC_ALL", "C.UTF-8"}}},
        {.Name = "LC_CTYPE decides before LANG",
         .Given = {{"LC_CTYPE", "en_US.UTF-8"}, {"LANG", "C"}},
         .Expected = {{"LC_CTYPE", "en_US.UTF-8"}, {"LANG", "C"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts empty, so the locale of the machine running the tests cannot change a row's
        // result.
        QProcessEnvironment base;
        base.insert("PATH", "/usr/bin");
        for (const auto& [k, v] : c.Given) base.insert(k, v);
        QProcessEnvironment env = WineEnvironment("/p", base);
        EXPECT_EQ(env.value("WINEPREFIX"), "/p");
        EXPECT_EQ(env.value("WINEDEBUG"), "-all");
        EXPECT_EQ(env.value("PATH"), "/usr/bin");
        // value() gives an empty string for a name that is not there, which is how an expected ""
        // stands for a variable left unset.
        for (const auto& [k, v] : c.Expected) EXPECT_EQ(env.value(k), v) << k.toStdString();
    }
}

}  // namespace
}  // namespace corvid

/*
 * Tests the history of search names through what it stores and what a later start shows. The value
 * under ffhistory/ff is one string, newest name first, with a '>' after each name, and a recording
 * keeps twenty entries at most. Record and NextStart build their own TSearchHistory, so each call
 * stands for a separate run; tests that hold on to one object do so to see what it remembers.
 * Store and hand-written settings files bypass the class to set up values it would not write
 * itself.
 */
#include "shell/search_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/shell/settings_home_fixture.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

class SearchHistoryTest : public test::SettingsHomeTest {
  protected:
    // Each call opens the settings anew, at the path the fixture's SetUp has set, so the helpers
    // belong in test bodies. QSettings cannot be copied; returning it by value works because the
    // object is built directly in the caller.
    static QSettings Settings() { return QSettings(QStringLiteral("Tarnwick"), QStringLiteral("rookery")); }
    static QVariant Stored() { return Settings().value(QStringLiteral("ffhistory/ff")); }
    static void Store(const QString& value) {
        // The local object goes away at the end of the function and writes its pending change
        // then.
        QSettings s = Settings();
        s.setValue(QStringLiteral("ffhistory/ff"), value);
    }
    // Records each name as a search start would; every one must be accepted.
    static void Record(const QStringList& names) {
        TSearchHistory history;
        test::RecordingDialogs dialogs;
        // ASSERT leaves only this helper, so after a refused name the calling test still runs its
        // own checks.
        for (const QString& name : names) ASSERT_TRUE(history.Record(name, dialogs)) << name.toStdString();
        ASSERT_TRUE(dialogs.shown.empty());
    }
    // What the next start shows.
    static QStringList NextStart() { return TSearchHistory().Load(); }
};

// Both ends are included: Names(2, 21) is twenty names, oldest first when recorded in this order.
QStringList Names(int from, int to) {
    QStringList names;
    for (int i = from; i <= to; ++i) names << QStringLiteral("name%1.txt").arg(i);
    return names;
}

QStringList Reversed(QStringList list) {
    std::reverse(list.begin(), list.end());
    return list;
}

TEST_F(SearchHistoryTest, StartUpCreatesAnEmptyValueInTheUsersConfigAndKeepsAnExistingOne) {
    TSearchHistory history;
    history.EnsureStored();
    struct stat st {};
    ASSERT_EQ(stat(ConfFile().c_str(), &st), 0) << "the value lives in the config folder of the test";
    const QVariant v = Stored();
    // A missing key would also read as an empty string through toString; the type is what shows
    // that a value was really stored.
    EXPECT_EQ(v.typeId(), QMetaType::QString);
    EXPECT_EQ(v.toString(), QString());
    EXPECT_TRUE(history.Load().isEmpty());

    // Stored behind the object's back, so the second EnsureStored meets a value it did not write
    // and must leave it alone.
    Store(QStringLiteral("kept>"));
    history.EnsureStored();
    EXPECT_EQ(Stored().toString(), QStringLiteral("kept>"));
}

TEST_F(SearchHistoryTest, AMissingValueReadsAsAnEmptyHistory) {
    EXPECT_TRUE(NextStart().isEmpty());
    Record({QStringLiteral("first")});
    EXPECT_EQ(Stored().toString(), QStringLiteral("first>"));
}

TEST_F(SearchHistoryTest, TheTwentyNewestNamesStayNewestFirst) {
    // One name more than fits: name1, the oldest, drops out.
    Record(Names(1, 21));
    EXPECT_EQ(NextStart(), Reversed(Names(2, 21)));
    // join puts '>' only between names, so the one after the last name is added by hand.
    EXPECT_EQ(Stored().toString(), Reversed(Names(2, 21)).join(u'>') + u'>');
    Record(Names(22, 22));
    EXPECT_EQ(NextStart(), Reversed(Names(3, 22)));
}

TEST_F(SearchHistoryTest, ARepeatedNameWritesNothingAndKeepsItsPlace) {
    Record({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    struct stat before {};
    ASSERT_EQ(stat(ConfFile().c_str(), &before), 0);
    Record({QStringLiteral("b"), QStringLiteral("a")});
    struct stat after {};
    ASSERT_EQ(stat(ConfFile().c_str(), &after), 0);
    // Settings are saved by replacing the file: the same inode means no write happened.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(Stored().toString(), QStringLiteral("c>b>a>"));
}

TEST_F(SearchHistoryTest, RecordingSequences) {
    struct Case {
        const char* name;
        QStringList recorded;
        QString stored;
        QStringList shown;
    };
    // Stored text and shown list differ where reading splits or skips: the empty name leaves the
    // second '>' in "x>>" and is not shown, and recording it again adds nothing.
    const std::vector<Case> cases = {
        {"newest first", {"*.txt", "report"}, "report>*.txt>", {"report", "*.txt"}},
        {"a name inside another is its own entry", {"a*.txt", "*.txt"}, "*.txt>a*.txt>", {"*.txt", "a*.txt"}},
        {"several masks stay one entry", {"*.doc;*.txt"}, "*.doc;*.txt>", {"*.doc;*.txt"}},
        {"letter case matters", {"x", "X"}, "X>x>", {"X", "x"}},
        {"a trailing blank matters", {"a", "a "}, "a >a>", {"a ", "a"}},
        {"an empty name is stored once, never shown", {"", "x", ""}, "x>>", {"x"}},
        {"a > in the name splits on reading", {"a>b"}, "a>b>", {"a", "b"}},
        {"quotes keep a > inside", {"\"a>b\""}, "\"a>b\">", {"\"a>b\""}},
        {"commas survive the settings file", {"a, b.txt"}, "a, b.txt>", {"a, b.txt"}},
        {"Unicode", {"отчёт*.txt", "日本.md"}, "日本.md>отчёт*.txt>", {"日本.md", "отчёт*.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one settings file. Without this reset, names of the case before would
        // still be there, and "x", used in two cases, could count as a repeat.
        Store(QStringLiteral(""));
        Record(c.recorded);
        EXPECT_EQ(Stored().toString(), c.stored);
        EXPECT_EQ(NextStart(), c.shown);
    }
}

TEST_F(SearchHistoryTest, AnEmptyNameCountsTowardTheTwenty) {
    // Recorded first, the empty name is the oldest entry. Twenty separators then stand for
    // nineteen names that are shown.
    Record(QStringList{QString()} + Names(1, 19));
    EXPECT_EQ(TSearchHistory::CountSeparators(Stored().toString()), 20);
    EXPECT_EQ(NextStart(), Reversed(Names(1, 19)));
    Record(Names(20, 20));  // the empty entry is the oldest: it goes
    EXPECT_EQ(Stored().toString(), Reversed(Names(1, 20)).join(u'>') + u'>');
}

TEST_F(SearchHistoryTest, AValueOverTheLimitIsCutToTwentyByTheNextRecording) {
    Store(Reversed(Names(1, 25)).join(u'>') + u'>');
    Record({QStringLiteral("new")});
    // The new name and nineteen of the old ones make twenty: name25 down to name7 stay, and name6
    // to name1 go.
    EXPECT_EQ(NextStart(), QStringList{QStringLiteral("new")} + Reversed(Names(7, 25)));
}

TEST_F(SearchHistoryTest, TheRunsCopyStaysAsReadAtStartUp) {
    Record({QStringLiteral("old")});
    TSearchHistory history;
    history.EnsureStored();
    EXPECT_EQ(history.Load(), QStringList{QStringLiteral("old")});
    test::RecordingDialogs dialogs;
    ASSERT_TRUE(history.Record(QStringLiteral("new"), dialogs));
    // Record changes the stored value but not the list this object loaded; the new name appears
    // only to an object made later.
    EXPECT_EQ(history.Entries(), QStringList{QStringLiteral("old")});
    EXPECT_EQ(NextStart(), (QStringList{QStringLiteral("new"), QStringLiteral("old")}));
}

TEST_F(SearchHistoryTest, HandWrittenValues) {
    // Reading drops the blank before a name, so the list shows "a" and "b" although the stored
    // pieces are " a" and " b".
    Store(QStringLiteral(" a> b>"));
    EXPECT_EQ(NextStart(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Recording compares the stored pieces as they are: " b" is not "b".
    Record({QStringLiteral("b")});
    EXPECT_EQ(Stored().toString(), QStringLiteral("b> a> b>"));
}

TEST_F(SearchHistoryTest, AHandEditedSettingsFileWithCommasReadsAsWritten) {
    // Unquoted commas make the settings reader return a list; the history is still the text.
    tree.File("config/Tarnwick/rookery.conf", "[ffhistory]\nff=*.doc, *.txt>report>\n");
    // Checked through NextStart and not Stored, because toString on a list of several items gives
    // an empty string.
    EXPECT_EQ(NextStart(), (QStringList{QStringLiteral("*.doc, *.txt"), QStringLiteral("report")}));
    Record({QStringLiteral("new")});
    EXPECT_EQ(NextStart(),
              (QStringList{QStringLiteral("new"), QStringLiteral("*.doc, *.txt"), QStringLiteral("report")}));
}

TEST_F(SearchHistoryTest, ADamagedLineElsewhereInTheSettingsFileDoesNotStopRecording) {
    // The settings reader flags the unclosed section as a format error; the write still works.
    // Recorded before anything else reads the file, as at the first search of a run.
    tree.File("config/Tarnwick/rookery.conf", "[broken\nx=1\n[ffhistory]\nff=old>\n");
    Record({QStringLiteral("new")});
    EXPECT_EQ(NextStart(), (QStringList{QStringLiteral("new"), QStringLiteral("old")}));
}

TEST_F(SearchHistoryTest, AFailedWriteIsReportedAndKeepsTheOldValue) {
    Record({QStringLiteral("old")});
    // Saving replaces the file, which needs write permission on its folder, so taking that away
    // makes the save fail.
    chmod(ConfFolder().c_str(), 0555);
    // As root the folder would be writable anyway: the recording runs as an unprivileged user.
    const int result = test::RunUnprivileged([] {
        TSearchHistory history;
        test::RecordingDialogs dialogs;
        // Twice: the second attempt must not take the unsaved first one for a stored entry.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The result tells which check failed: 1 the recording claimed success, 2 the wrong
            // number of messages, 3 the wrong message, 4 the old value was not read back.
            if (history.Record(QStringLiteral("new"), dialogs)) return 1;
            // One message for each failed attempt: one after the first, two after the second.
            if (dialogs.shown.size() != static_cast<std::size_t>(attempt + 1)) return 2;
            const auto& box = dialogs.shown.back();
            if (box.Kind != "message" || box.Title != "Corvid Seek" ||
                box.Text != "Failed to set data for 'ff'" || box.Icon != TMessageIcon::Error)
                return 3;
        }
        return TSearchHistory().Load() == QStringList{QStringLiteral("old")} ? 0 : 4;
    });
    EXPECT_EQ(result, 0);
    // Write permission comes back here, as an ordinary user could not delete the files in the
    // folder without it.
    chmod(ConfFolder().c_str(), 0755);
    EXPECT_EQ(NextStart(), QStringList{QStringLiteral("old")});
}

TEST(SearchHistorySplit, Entries) {
    struct Case {
        const char* value;
        QStringList entries;
    };
    // Pieces end at '>' or a line break, and blank ones are dropped. Leading blanks go, trailing
    // ones stay. A quote may open in the middle of a name and hides '>' until the same kind of
    // quote closes it, so the apostrophe in "it's>ok" opens nothing. A quote that is never closed
    // takes the rest of the value, its last '>' included.
    const std::vector<Case> cases = {
        {"", {}},
        {">>>", {}},
        {"  >\r\n> ", {}},
        {"a>b>", {"a", "b"}},
        {"a>b", {"a", "b"}},
        {" a> b>", {"a", "b"}},
        {"a\r\nb>\n\n c>", {"a", "b", "c"}},
        {"a >", {"a "}},
        {"x y>", {"x y"}},
        {"\"x>y\">z>", {"\"x>y\"", "z"}},
        {"'x>y'>z>", {"'x>y'", "z"}},
        {"\"it's>ok\">z>", {"\"it's>ok\"", "z"}},
        {"'say \"hi>\"'>z>", {"'say \"hi>\"'", "z"}},
        {"a\"b>c\"d>e>", {"a\"b>c\"d", "e"}},
        {"\"open>quote>", {"\"open>quote>"}},
        {"日本>отчёт>", {"日本", "отчёт"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TSearchHistory::SplitEntries(QString::fromUtf8(c.value)), c.entries);
    }
}

TEST(SearchHistorySplit, Delimiters) {
    EXPECT_EQ(TSearchHistory::CountSeparators(QString()), 0);
    EXPECT_EQ(TSearchHistory::CountSeparators(QStringLiteral("abc")), 0);
    EXPECT_EQ(TSearchHistory::CountSeparators(QStringLiteral(">")), 1);
    // Every '>' counts, quoted or not: three here, although splitting the same value gives two
    // entries.
    EXPECT_EQ(TSearchHistory::CountSeparators(QStringLiteral("a>\"b>c\">")), 3);
}

}  // namespace
}  // namespace corvid

// The search history under faults: a full file system while a name is recorded, and a kill part way
// through the writes.

#include <gtest/gtest.h>

#include <QSettings>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "shell/search_history.h"
#include "tests/shell/settings_home_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

class SearchHistoryFaultsTest : public test::SettingsHomeTest {
  protected:
    std::string FileText() const {
        std::ifstream in(ConfFile(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The history as a fresh process would read it: the file only, no cached value.
    QStringList Stored() const {
        QSettings settings(QString::fromStdString(ConfFile()), QSettings::IniFormat);
        EXPECT_EQ(settings.status(), QSettings::NoError);
        return TSearchHistory::SplitEntries(settings.value(QStringLiteral("ffhistory/ff")).toString());
    }
};

QString LongName(int i) {
    return QStringLiteral("search %1 ").arg(i) + QString(60, u'x');
}

TEST_F(SearchHistoryFaultsTest, AFullFileSystemKeepsTheOldHistoryAndTellsTheUser) {
    TSearchHistory history;
    test::RecordingDialogs dialogs;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(history.Record(LongName(i), dialogs));
    const std::string before = FileText();
    ASSERT_GT(before.size(), 600u);
    // The new value does not fit in the room left: the write fails part way.
    const int result = test::RunWithFileSizeLimit(before.size() + 20, [&] {
        TSearchHistory child;
        test::RecordingDialogs told;
        if (child.Record(LongName(99), told)) return 1;
        if (told.shown.size() != 1 || told.shown[0].Text != QStringLiteral("Failed to set data for 'ff'"))
            return 2;
        return 0;
    });
    EXPECT_EQ(result, 0) << "1: the write claimed success, 2: the user was not told";
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(Stored().size(), 10);
}

// kill -9 at random points while names are recorded one after another: the file is always a whole
// history (the old or the new one), never a broken one.
TEST_F(SearchHistoryFaultsTest, AKillDuringARecordingLeavesAWholeHistory) {
    {
        TSearchHistory history;
        test::RecordingDialogs dialogs;
        ASSERT_TRUE(history.Record(LongName(0), dialogs));
    }
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = test::StartChild([&] {
            TSearchHistory history;
            test::RecordingDialogs dialogs;
            for (int i = 1;; ++i) history.Record(LongName(round * 100000 + i), dialogs);
            return 0;
        });
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ASSERT_TRUE(test::KillChild(child));
        const QStringList entries = Stored();
        ASSERT_FALSE(entries.isEmpty()) << "round " << round << ": " << FileText();
        ASSERT_LE(entries.size(), TSearchHistory::kMaxEntries);
        for (const QString& entry : entries)
            ASSERT_TRUE(entry.startsWith(QStringLiteral("search ")) && entry.endsWith(QString(60, u'x')))
                << "round " << round << ": a broken entry " << entry.toStdString();
    }
}

}  // namespace
}  // namespace corvid

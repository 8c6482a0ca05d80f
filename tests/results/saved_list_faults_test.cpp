// Saved lists under faults: a file that declares more than it holds, a full file system and a kill
// part way through a save.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "results/saved_list.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// A list of `count` rows whose texts carry `tag`, so two lists never look alike.
TResultRows ListOf(int count, const std::string& tag) {
    TResultRows rows;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        rows.push_back(
            MakeSavedRow(QString::fromStdString(tag) + n + ".txt",
                         {QStringLiteral("/data/%1/").arg(n), n + " KB", "2024-03-10 12:00", "Text"}, 0));
    }
    return rows;
}

std::string Describe(const TResultRows& rows) {
    std::string text;
    for (const TResultRow& row : rows)
        text += row.FullPathBytes() + "|" + CellTexts(row).join("|").toStdString() + "\n";
    return text;
}

// The rows of the file, or a line saying why there are none.
std::string LoadedText(const QString& path) {
    TResultRows rows;
    const QString error = LoadResultList(rows, path);
    return error.isEmpty() ? Describe(rows) : "refused: " + error.toStdString();
}

TEST(SavedListFaults, CountsTheFileCannotHoldReserveNothingForThem) {
    test::TempTree tree;
    // 65,535 rows declared, one held: the reader must not make room for the rest before it reads them.
    const std::string cases[] = {
        std::string("LVF\xff\xff", 5) + std::string("\x00\x00\x00\x00\x00\x00\x01\x00x", 9),
        std::string("LVF\x01\x00", 5) + std::string("\xff\xff\x00\x00\x00\x00\x00\x00", 8) +
            std::string(20, '\0'),
        std::string("LVF\x01\x00", 5) + std::string("\x01\x00\x00\x00\x00\x00\xff\xff", 8) + "short",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const std::string path = tree.File("declared.cvq", bytes);
        TResultRows rows;
        test::AllocationProbe probe;
        EXPECT_FALSE(LoadResultList(rows, QString::fromStdString(path)).isEmpty());
        EXPECT_LT(probe.Largest(), 16u * 1024) << "bytes asked for at once";
    }
}

// A file system that fills up while a list is saved: the old list stays whole and the save says so.
TEST(SavedListFaults, AFullFileSystemLeavesTheOldListWhole) {
    test::TempTree tree;
    const QString path = QString::fromStdString(tree.Path("keep.cvqq"));
    const TResultRows old = ListOf(10, "old");
    ASSERT_TRUE(SaveResultList(old, path).Ok());
    const std::string before = LoadedText(path);
    // About 100 KB of rows against a limit of 16 KB, and a list small enough to go out in one write.
    for (int rows : {2000, 300}) {
        SCOPED_TRACE(rows);
        const int result = test::RunWithFileSizeLimit(16 * 1024, [&] {
            const TSaveListResult saved = SaveResultList(ListOf(rows, "new"), path);
            if (saved.Ok()) return 1;
            return saved.Error.contains(QStringLiteral("\"keep.cvqq\"")) ? 0 : 2;
        });
        EXPECT_EQ(result, 0) << "1: the save claimed success, 2: the message names no file";
        EXPECT_EQ(LoadedText(path), before);
    }
}

// kill -9 at random points while lists are saved over one another: afterwards the file is one of the
// lists, never a broken one.
TEST(SavedListFaults, AKillDuringASaveLeavesTheOldOrTheNewList) {
    test::TempTree tree;
    const QString path = QString::fromStdString(tree.Path("list.cvq"));
    const TResultRows first = ListOf(3000, "first");
    const TResultRows second = ListOf(2000, "second");
    ASSERT_TRUE(SaveResultList(first, path).Ok());
    const std::string firstText = Describe(first);
    const std::string secondText = Describe(second);
    std::mt19937 random(7);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = test::StartChild([&] {
            for (int i = 0;; ++i) (void)SaveResultList(i % 2 ? first : second, path);
            return 0;
        });
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        ASSERT_TRUE(test::KillChild(child));
        const std::string text = LoadedText(path);
        ASSERT_TRUE(text == firstText || text == secondText)
            << "round " << round << ": " << text.substr(0, 200);
    }
}

}  // namespace
}  // namespace corvid

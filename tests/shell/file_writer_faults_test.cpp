// The writer of the per-user files (desktop integration, help pages) on a full file system: the old
// file stays whole, no temporary file is left, and the failure is told.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/regular_file.h"
#include "shell/file_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

TEST(FileWriterFaults, AFullFileSystemKeepsTheOldFileAndSaysSo) {
    test::TempTree tree;
    const std::string path = tree.File("share/app.desktop", "old entry\n");
    const int result = test::RunWithFileSizeLimit(4096, [&] {
        const std::string bigger(20000, 'x');
        for (const bool keepMode : {false, true}) {
            const TWriteOutcome outcome =
                keepMode ? WriteFileKeepingMode(path, bigger, 0644) : WriteFileIfChanged(path, bigger, 0644);
            if (outcome.Result != TWriteResult::Failed) return 1;
            if (outcome.Error.find(path) == std::string::npos) return 2;
        }
        return 0;
    });
    EXPECT_EQ(result, 0) << "1: the write claimed success, 2: the message names no file";
    std::string bytes;
    ASSERT_TRUE(ReadRegularFile(path, 1 << 20, bytes).Ok());
    EXPECT_EQ(bytes, "old entry\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tree.Path("share")))
        ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left beside it
}

}  // namespace
}  // namespace corvid

/*
 * Checks the texts a duplicate row shows for a collected file, and the attribute filter a
 * duplicate search starts with. The first test fills a TFileDetails, turns it into a row with
 * MakeDupRow and reads caption, cells and full path back from that row. The second looks at the
 * filter from both sides: the status of each attribute, then what the filter matches.
 */
#include "duplicates/dup_row.h"

#include <gtest/gtest.h>

#include "duplicates/dup_request.h"
#include "platform/file_attributes.h"
#include "results/row_texts.h"
#include "tests/support/qt_printers.h"

namespace corvid {
namespace {

TEST(DupRow, CellsOfACollectedRow) {
    struct RowCase {
        std::int64_t size;
        const char* sizeText;
        const char* bytes;
    };
    // KB rounds up: 1024 bytes give 1KB, 1025 give 2KB, and 0 stays 0KB. The last two sizes do not
    // fit a signed 32-bit integer.
    const RowCase cases[] = {
        {0, "0KB", "0"},
        {1, "1KB", "1"},
        {1023, "1KB", "1023"},
        {1024, "1KB", "1024"},
        {1025, "2KB", "1025"},
        {3221225472LL, "3145728KB", "3221225472"},
        {3221225473LL, "3145729KB", "3221225473"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.size);
        TFileDetails info;
        info.Folder = "/data/photos/";
        info.Name = "résumé.jpg";
        info.FileSize = c.size;
        info.ModifiedTime = EncodeDate(2024, 3, 10) + EncodeTime(14, 5, 9);
        const TResultRow row = MakeDupRow(info);
        EXPECT_EQ(row.Caption(), QString::fromUtf8("résumé.jpg"));
        EXPECT_EQ(CellTexts(row),
                  (QStringList{"/data/photos/", c.sizeText, "2024-03-10 14:05:09", "0", c.bytes}));
        EXPECT_EQ(row.FullPath(), QString::fromUtf8("/data/photos/résumé.jpg"));
    }
    EXPECT_EQ(ModifiedText(EncodeDate(2023, 12, 31)), "2023-12-31");  // midnight: the date alone
}

TEST(DupRequest, StartupAttributesTakeEveryFileButNoFolder) {
    TAttributesCriteria a;
    SetDupStartupAttributes(a);
    for (const TAttributeProperty& p : AttributeProperties())
        EXPECT_EQ(a.Status(p.Bit), p.Bit == kAttrDirectory ? fsUnset : fsAnySet) << p.Name;
    EXPECT_TRUE(a.Matches(kAttrNormal));
    EXPECT_TRUE(a.Matches(kAttrHidden | kAttrArchive));
    EXPECT_TRUE(a.Matches(kAttrReparsePoint | kAttrArchive));
    // An accepted bit beside the directory bit does not let a folder in.
    EXPECT_FALSE(a.Matches(kAttrDirectory));
    EXPECT_FALSE(a.Matches(kAttrDirectory | kAttrHidden));
}

}  // namespace
}  // namespace corvid

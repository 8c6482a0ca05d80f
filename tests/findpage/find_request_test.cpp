/*
 * Checks how the fields of a TFindRequest become the TSearchCriteria the engine uses. Each test
 * fills a request, runs FillCriteria with the category masks or with none, and looks at the
 * result, in places by calling the criteria's own Matches and GetTargetPaths. That way the values
 * are tested together with the engine's reading of them.
 */
#include "findpage/find_request.h"

#include <gtest/gtest.h>

#include "engine/text_utils.h"
#include "platform/file_attributes.h"

namespace corvid {
namespace {

// Goes through SplitList as the engine's side does, so callers compare the masks left after
// trimming and dropping repeats, not the raw text.
std::vector<std::string> Masks(const TFindRequest& r) {
    TSearchCriteria c;
    FillCriteria(r, CategoryMasks(r), c);
    return SplitList(c.Files.FileName(), ';');
}

TEST(FindRequest, FileNameBecomesMasks) {
    struct Case {
        const char* name;
        std::vector<std::string> masks;
    };
    // A name without a dot gets a star at its end, while one with an extension stays as typed. In
    // "a;b" the star lands on the last piece only.
    const Case cases[] = {
        {"", {"*"}},
        {"report", {"report*"}},
        {"report.doc", {"report.doc"}},
        {"a;b", {"a", "b*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFindRequest r;
        r.FileName = QString::fromUtf8(c.name);
        EXPECT_EQ(Masks(r), c.masks);
    }
}

TEST(FindRequest, CategoryBoxesReplaceTheNameMask) {
    TFindRequest r;
    r.FileName = QStringLiteral("live");
    r.Music = true;
    // The name becomes the start of the category's masks: "live" and "*.mp3" give "live*.mp3".
    std::vector<std::string> music = Masks(r);
    ASSERT_EQ(music.size(), 12u);
    EXPECT_EQ(music.front(), "live*.mp3");
    EXPECT_EQ(music.back(), "live*.wave");

    TFindRequest both;
    both.Movies = both.Images = true;
    // 19 movie and 10 image extensions; "MPEG" and "mpeg4" differ, "TIF"/"TIFF" too. SplitList drops
    // none of them (no two are equal ignoring case), so the engine sees 29 masks, movies first.
    std::vector<std::string> masks = Masks(both);
    // Between 29 masks 28 semicolons would do; the extra one makes an empty piece, which SplitList
    // drops.
    EXPECT_EQ(CategoryMasks(both).count(QLatin1Char(';')), 29);
    EXPECT_EQ(masks.size(), 29u);
    EXPECT_EQ(masks.front(), "*.mov");
    EXPECT_EQ(masks.back(), "*.pspimage");
}

TEST(FindRequest, SizeUnitsAndDateBoxes) {
    TFindRequest r;
    r.SizeMin = 5;
    r.SizeMinUnit = suMB;
    r.SizeMax = 0;
    r.SizeMaxUnit = suKB;
    r.Dates[ModifiedAfter].DateOn = true;
    r.Dates[ModifiedAfter].Date = QDate(2024, 3, 10);
    // A bound is the sum of its ticked parts: a date alone, a time alone, or both added together.
    r.Dates[AccessedBefore].TimeOn = true;
    r.Dates[AccessedBefore].Time = QTime(12, 30, 0);
    r.Dates[CreatedAfter].DateOn = r.Dates[CreatedAfter].TimeOn = true;
    r.Dates[CreatedAfter].Date = QDate(2024, 3, 10);
    r.Dates[CreatedAfter].Time = QTime(6, 0, 0);
    r.Dates[CreatedBefore].Date = QDate(2030, 1, 1);  // box off: no bound
    TSearchCriteria c;
    FillCriteria(r, {}, c);
    EXPECT_EQ(c.Size.Min, 5 * 1048576);
    EXPECT_EQ(c.Size.Max, 0);
    // The minimum is inclusive: 5 MB is 5242880 bytes, which passes, and one byte less fails. It
    // also shows that a maximum of 0 sets no limit.
    EXPECT_TRUE(c.Size.Matches(5242880));
    EXPECT_FALSE(c.Size.Matches(5242879));
    EXPECT_EQ(c.TimeStamps.ModifiedAfter, EncodeDate(2024, 3, 10));
    EXPECT_DOUBLE_EQ(c.TimeStamps.AccessedBefore, EncodeTime(12, 30, 0));
    EXPECT_DOUBLE_EQ(c.TimeStamps.CreatedAfter, EncodeDate(2024, 3, 10) + EncodeTime(6, 0, 0));
    EXPECT_EQ(c.TimeStamps.CreatedBefore, 0);
}

TEST(FindRequest, AttributeBoxesAndOptions) {
    TFindRequest r;
    TSearchCriteria c;
    FillCriteria(r, {}, c);
    // All ticked: every entry passes, hidden folders are entered.
    EXPECT_TRUE(c.Attributes.Matches(kAttrHidden | kAttrArchive));
    EXPECT_TRUE(c.Attributes.Matches(kAttrDirectory));
    EXPECT_EQ(c.Attributes.UnsetMask, 0u);

    r.Attributes[1] = Qt::Unchecked;         // Hidden
    r.Attributes[0] = Qt::PartiallyChecked;  // Readonly: not looked at
    r.WholeWord = r.Excluded = true;
    r.Phrase = QStringLiteral("needle");
    r.SelectedLocations = {QStringLiteral("/a ;"), QStringLiteral("/b")};
    // Fills the same criteria a second time, so the new attribute states have to replace those of
    // the first call.
    FillCriteria(r, {}, c);
    // One unticked attribute is enough to reject an entry, even though Archive is still ticked.
    EXPECT_FALSE(c.Attributes.Matches(kAttrHidden | kAttrArchive));
    EXPECT_EQ(c.Attributes.Status(kAttrReadonly), fsIgnore);
    EXPECT_EQ(c.Content.Options, csoWholeWord | csoNegate);
    EXPECT_EQ(c.Content.Phrase(), "needle");
    const TTargetPaths& targets = c.Files.GetTargetPaths();
    // The blank and the semicolon in "/a ;" leave no trace: two selected locations give two
    // targets, in the order selected.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].Folder, "/a/");
    EXPECT_EQ(targets[1].Folder, "/b/");
}

}  // namespace
}  // namespace corvid

/*
 * Checks the types that decide whether a found entry matches, by attributes, name filters, size or
 * time stamps, and then the size text and the copying of a whole criteria object. The tests set
 * fields and call Matches with literal values, so they need no files on disk. Time stamps depend
 * on the process-wide time zone, which a fixture pins before each of its tests and gives up
 * afterwards. For attributes, a fresh object carries default exclusions, while a cleared one
 * accepts whatever it is given.
 */
#include "engine/search_criteria.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/format_size.h"
#include "platform/file_attributes.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

TEST(AttributesCriteria, FreshRejectsHiddenSystemAndFoldersClearedAcceptsAll) {
    TAttributesCriteria a;
    // The mask is hidden 0x2, system 0x4 and folder 0x10 together. One of these bits is enough to
    // reject, so an archive file that is also hidden fails.
    EXPECT_EQ(a.UnsetMask, 0x16u);
    EXPECT_TRUE(a.Matches(kAttrArchive));
    EXPECT_FALSE(a.Matches(kAttrArchive | kAttrHidden));
    EXPECT_FALSE(a.Matches(kAttrSystem));
    EXPECT_FALSE(a.Matches(kAttrDirectory));
    EXPECT_EQ(a.Status(kAttrHidden), fsUnset);
    EXPECT_EQ(a.Status(kAttrReadonly), fsIgnore);
    a.Clear();
    EXPECT_TRUE(a.Matches(kAttrArchive | kAttrHidden));
    EXPECT_TRUE(a.Matches(kAttrSystem));
    EXPECT_TRUE(a.Matches(kAttrDirectory));
}

TEST(AttributesCriteria, EachStatusTests) {
    struct Case {
        TFileAttributeStatus readonly, archive;
        std::uint32_t attr;
        bool match;
    };
    // The "any" statuses pool the bits that carry them. With both bits on fsAnySet, archive alone
    // is enough; with both on fsAnyUnset, the match fails once read-only and archive are both set.
    const Case cases[] = {
        {fsSet, fsIgnore, kAttrReadonly, true},
        {fsSet, fsIgnore, 0, false},
        {fsUnset, fsIgnore, kAttrReadonly, false},
        {fsAnySet, fsAnySet, kAttrArchive, true},
        {fsAnySet, fsAnySet, kAttrHidden, false},
        {fsAnyUnset, fsAnyUnset, kAttrReadonly, true},
        {fsAnyUnset, fsAnyUnset, kAttrReadonly | kAttrArchive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.readonly) << "/" << int(c.archive) << " on " << c.attr);
        TAttributesCriteria a;
        a.Clear();
        a.SetStatus(kAttrReadonly, c.readonly);
        a.SetStatus(kAttrArchive, c.archive);
        EXPECT_EQ(a.Status(kAttrReadonly), c.readonly);
        EXPECT_EQ(a.Matches(c.attr), c.match);
    }
}

TEST(AttributesCriteria, PropertiesByName) {
    ASSERT_NE(FindAttributeProperty("hidden"), nullptr);
    EXPECT_EQ(FindAttributeProperty("Hidden")->Bit, kAttrHidden);
    EXPECT_EQ(FindAttributeProperty("Virtual")->Bit, 0x10000u);
    // 0x10000 is 1 shifted left by 16, so Index is not the shift count and must not be used as
    // one.
    EXPECT_EQ(FindAttributeProperty("Virtual")->Index, 17);
    EXPECT_EQ(FindAttributeProperty("Sparse"), nullptr);
}

TEST(FileCriteria, FiltersFirstMatchDecides) {
    TFileCriteria f;
    // A rule without a sign excludes. a.txt in /data/temp/ is let in by the first rule before the
    // folder rule can shut it out, and a name that fits no rule, such as /data/other/a.doc,
    // passes.
    f.SetFilters({">*.txt", "*/temp/*"});
    EXPECT_TRUE(f.Matches("/data/temp/", "a.txt"));
    EXPECT_FALSE(f.Matches("/data/temp/", "a.doc"));
    EXPECT_TRUE(f.Matches("/data/other/", "a.doc"));
    f.SetFilters({"<*."});  // "<" is an exclude rule; the name without extension is tested as "README."
    EXPECT_FALSE(f.Matches("/data/", "README"));
    EXPECT_TRUE(f.Matches("/data/", "README.md"));
    EXPECT_FALSE(f.Matches("/data.d/", "README"));  // the dot of the folder is not the name's
    f.SetFilters({});
    EXPECT_TRUE(f.Matches("/x/", "anything"));
}

TEST(SizeCriteria, Bounds) {
    TSizeCriteria s;
    EXPECT_TRUE(s.Matches(0));
    EXPECT_TRUE(s.Matches(1LL << 40));
    s.Min = s.Max = 100;
    EXPECT_TRUE(s.Matches(100));
    EXPECT_FALSE(s.Matches(99));
    EXPECT_FALSE(s.Matches(101));
    s.Min = 200;  // above Max: nothing matches, and that is no error
    EXPECT_FALSE(s.Matches(150));
}

class DateTimeCriteriaTest : public testing::Test {
  protected:
    void SetUp() override {
        // Bounds are local time; pin a zone with summer time to catch offsets taken from "now".
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        NoteTimeZoneChange();
    }
    void TearDown() override {
        // The guard was made with the fixture, before SetUp touched TZ. It has to go before tzset,
        // so that the C library reads the variable as the guard leaves it.
        m_tz.reset();
        tzset();
        NoteTimeZoneChange();
    }
    static TFileTime At(int y, int mo, int d, int h, int mi, int s) {
        return TFileTime{test::LocalTime(y, mo, d, h, mi, s), 0};
    }

  private:
    std::optional<test::ScopedEnv> m_tz{std::in_place, "TZ"};
};

TEST_F(DateTimeCriteriaTest, DateTimeAndTimeOfDayForms) {
    const TDateTime day = EncodeDate(2024, 3, 10);
    struct Case {
        const char* what;
        TDateTime before, after;
        TFileTime modified;
        bool match;
    };
    // A zero bound is no bound. A bound holding just a date takes in that whole day, so "before 10
    // March" still accepts 23:59:59 of it. A bound holding just a time is compared with the time
    // of day on whatever date: 12:00 as the upper bound accepts 11:30 in 1999 and rejects 12:30 in
    // 2030. Time bounds are inclusive, as 14:00:00 passes both ways.
    const Case cases[] = {
        {"after a day: first second of it", 0, day, At(2024, 3, 10, 0, 0, 1), true},
        {"after a day: last second before it", 0, day, At(2024, 3, 9, 23, 59, 59), false},
        {"before a day: the whole day is in", day, 0, At(2024, 3, 10, 23, 59, 59), true},
        {"before a day: the day before", day, 0, At(2024, 3, 9, 23, 59, 59), true},
        {"before a day: the day after", day, 0, At(2024, 3, 11, 0, 0, 0), false},
        {"time of day on any date", EncodeTime(12, 0, 0), 0, At(1999, 1, 1, 11, 30, 0), true},
        {"time of day, later", EncodeTime(12, 0, 0), 0, At(2030, 6, 1, 12, 30, 0), false},
        {"after date and time", 0, day + EncodeTime(12, 0, 0), At(2024, 3, 10, 11, 59, 0), false},
        {"after date and time, later", 0, day + EncodeTime(12, 0, 0), At(2024, 3, 10, 12, 0, 1), true},
        // Summer time: 14:00 local in July must compare as 14:00, whatever the offset is today.
        {"summer date, time of day", 0, EncodeTime(14, 0, 0), At(2024, 7, 1, 14, 0, 0), true},
        {"summer date, time of day, earlier", 0, EncodeTime(14, 0, 1), At(2024, 7, 1, 14, 0, 0), false},
        {"winter date, time of day", EncodeTime(14, 0, 0), 0, At(2024, 1, 15, 14, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDateTimeCriteria t;
        t.ModifiedBefore = c.before;
        t.ModifiedAfter = c.after;
        EXPECT_EQ(t.Matches({}, c.modified, {}), c.match);
    }
}

TEST_F(DateTimeCriteriaTest, LocalTimeUsesTheZoneRulesOfTheFilesOwnDate) {
    TDateTimeFields summer = DecodeDateTime(FileTimeToLocalDateTime(At(2024, 7, 1, 14, 0, 0)));
    TDateTimeFields winter = DecodeDateTime(FileTimeToLocalDateTime(At(2024, 1, 15, 14, 0, 0)));
    EXPECT_EQ(summer.Hour, 14);
    EXPECT_EQ(winter.Hour, 14);
    EXPECT_EQ(summer.Day, 1);
    EXPECT_EQ(summer.Month, 7);
}

TEST_F(DateTimeCriteriaTest, LocalTimeAgreesWithTheCLibraryAcrossSummerTimeChanges) {
    // Every 7 min 13 s over a year that holds both changes, and the seconds around them.
    const std::time_t start = test::LocalTime(2024, 1, 1), end = test::LocalTime(2025, 1, 1);
    std::vector<std::time_t> times;
    // 433 shares no factor with 3600, so the samples drift through all seconds of the hour. The
    // 366 days of 2024 give 73,031 of them.
    for (std::time_t t = start; t < end; t += 433) times.push_back(t);
    for (std::time_t change :
         {std::time_t(1711846800), std::time_t(1729990800)})  // 2024-03-31, 2024-10-27 01:00 UTC
        for (std::time_t t = change - 3; t <= change + 3; ++t) times.push_back(t);
    for (std::time_t t : times) {
        struct tm local {};
        localtime_r(&t, &local);
        TDateTimeFields want{local.tm_year + 1900,
                             local.tm_mon + 1,
                             local.tm_mday,
                             local.tm_hour,
                             local.tm_min,
                             local.tm_sec,
                             0};
        TDateTimeFields got = DecodeDateTime(FileTimeToLocalDateTime(TFileTime{t, 0}));
        // ASSERT rather than EXPECT, so the first bad stamp ends the test instead of printing a
        // failure for each of thousands of samples.
        ASSERT_TRUE(got.Year == want.Year && got.Month == want.Month && got.Day == want.Day &&
                    got.Hour == want.Hour && got.Minute == want.Minute && got.Second == want.Second)
            << "at " << t;
    }
}

TEST(FormatFileSize, Steps) {
    TNumberFormat english;
    struct Case {
        long long size;
        const char* text;
    };
    // The unit is chosen before rounding: 1048575 is one byte short of 1 MB, so it stays in KB and
    // its 1023.999 is shown as 1,024.0. GB is the largest unit, so 5 << 40 gives 5,120.0 GB.
    const Case cases[] = {
        {0, "0 Bytes"},         {1000, "1,000 Bytes"},     {1023, "1,023 Bytes"},   {1024, "1.0 KB"},
        {1536, "1.5 KB"},       {9 * 1024, "9.0 KB"},      {1048575, "1,024.0 KB"}, {1048576, "1.0 MB"},
        {1073741824, "1.0 GB"}, {5LL << 40, "5,120.0 GB"}, {-5, "-5 Bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(FormatFileSize(c.size, english), c.text);
    }
    TNumberFormat german{".", ","};
    EXPECT_EQ(FormatFileSize(1536, german), "1,5 KB");
    EXPECT_EQ(FormatFileSize(1000, german), "1.000 Bytes");
}

TEST(SearchCriteria, AssignCopiesEveryPart) {
    TSearchCriteria a;
    a.Files.SetFileName("*.txt");
    a.Files.SetFilters({"<*/tmp/*"});
    a.Attributes.SetStatus(kAttrReadonly, fsSet);
    a.TimeStamps.AccessedAfter = 5;
    a.Size.Max = 10;
    a.Content.SetPhrase("héllo");
    a.Content.Options = csoWholeWord;
    TSearchCriteria b;
    // A part that Assign left out would keep the defaults of b and fail its check below. The
    // phrase is checked through Variants, so the text forms derived from it must follow too.
    b.Assign(a);
    EXPECT_EQ(b.Files.FileName(), "*.txt");
    EXPECT_EQ(b.Files.Filters(), a.Files.Filters());
    EXPECT_EQ(b.Attributes.SetMask, kAttrReadonly);
    EXPECT_EQ(b.TimeStamps.AccessedAfter, 5);
    EXPECT_EQ(b.Size.Max, 10);
    EXPECT_EQ(b.Content.Variants().WideText, u"héllo");
    EXPECT_EQ(b.Content.Options, csoWholeWord);
    b.Clear();
    // Clear leaves no exclusions, unlike a fresh object, whose UnsetMask is 0x16.
    EXPECT_EQ(b.Attributes.UnsetMask, 0u);
    EXPECT_TRUE(b.Files.Subfolders());
    EXPECT_TRUE(b.Content.Phrase().empty());
}

}  // namespace
}  // namespace corvid

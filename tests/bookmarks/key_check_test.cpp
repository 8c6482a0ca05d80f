/*
 * Drives a TKeyCheck from typed text to everything it leaves behind: outcome, follow-up, root
 * mark, root captions, notices, error messages and marker files. The fixture gives the checker a
 * fake registry, notices that answer from preset fields, and a callback that logs opened keys. One
 * checker lives through a whole test, so its captions, checked key and markers carry over from one
 * check to the next, and several tests depend on that. The last test hands the result of a check
 * on to the bookmark code and reads the store file back.
 */
#include "bookmarks/key_check.h"

#include <gtest/gtest.h>

#include <QFile>
#include <deque>
#include <vector>

#include "bookmarks/add_bookmark.h"
#include "bookmarks/bookmark_tree_editor.h"
#include "tests/bookmarks/fake_key_lookup.h"
#include "tests/bookmarks/store_fixture.h"

namespace corvid {
namespace {

// The captions expected while no node shows a key. The position is the node number, so a case with
// node 2 replaces only "HKEY_LOCAL_MACHINE".
const QStringList kBareRoots = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                "HKEY_CURRENT_CONFIG"};

// Answers at once instead of waiting for a user: each call is logged in the order it came, and the
// preset field is returned.
class RecordingNotices : public TKeyCheckNotices {
  public:
    bool ShowKeyExists() override {
        shown << "exists";
        return tick;
    }
    bool ShowKeyExistsUnreadable() override {
        shown << "unreadable";
        return tick;
    }
    TNotFoundChoice ShowKeyNotFound() override {
        shown << "not found";
        return choice;
    }

    QStringList shown;
    // The answer of both "exists" notices. True makes the check write that notice's marker file,
    // so it stays false unless a test is about markers.
    bool tick = false;
    TNotFoundChoice choice = TNotFoundChoice::CheckSpelling;
};

class KeyCheckTest : public test::StoreFixture {
  protected:
    // The lookup adds the parents of each path too, so "HKEY_LOCAL_MACHINE\Software" can be opened
    // although only its subkey Wine is named here. HKEY_CLASSES_ROOT is left out altogether, which
    // makes any key below it not found.
    KeyCheckTest()
        : lookup({"HKEY_LOCAL_MACHINE\\Software\\Wine", "HKEY_LOCAL_MACHINE\\Security",
                  "HKEY_CURRENT_USER\\Software", "HKEY_USERS\\.Default",
                  "HKEY_CURRENT_CONFIG\\Software\\Fonts"}),
          check(
              DataFolder(), lookup, notices, dialogs, [this](const QString& key) { opened << key; },
              "page seven") {
        // These two keys force the later steps of the check. Security fails to open but answers
        // the probe; Software fails both, and only the list of its parent still names it.
        lookup.MakeUnreadable("HKEY_LOCAL_MACHINE\\Security");
        lookup.MakeUnopenable("HKEY_CURRENT_CONFIG\\Software");
    }

    // The text "<missing>" keeps a marker that was never written apart from one that is there but
    // empty.
    QByteArray Marker(const char* name) const {
        QFile f(DataFolder() + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    test::FakeKeyLookup lookup;
    RecordingNotices notices;
    QStringList opened;
    // Declared last because its constructor is given the members above: they are built before it
    // and destroyed after it.
    TKeyCheck check;
};

TEST(RootNames, TheRootMarkLooksAtTheFirstComponentInAnyCase) {
    struct Case {
        const char* text;
        const char* mark;
    };
    // The whole first component has to match: a blank after "HKEY_USERS" or an extra letter in
    // "HKEY_CLASSES_ROOTS" already gives "nepoznat", and so does the short form "HKCU". A caller
    // that wants blanks ignored must trim first.
    const std::vector<Case> cases = {
        {"HKEY_LOCAL_MACHINE\\Software", "hlm"}, {"hkey_users", "hcuss"},
        {"Hkey_Classes_Root\\", "hcr"},          {"HKEY_CURRENT_USER\\x\\y", "hcu"},
        {"HKEY_CURRENT_CONFIG", "hcc"},          {"HKEY_USERS ", "nepoznat"},
        {"HKEY_CLASSES_ROOTS\\x", "nepoznat"},   {"Software\\HKEY_USERS", "nepoznat"},
        {"HKCU\\Software", "nepoznat"},          {"", "nepoznat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RootMarkOf(QString::fromUtf8(c.text)), QString::fromUtf8(c.mark));
    }
    // Blanks and control characters go from both ends in any mixture, while the blank between a
    // and b stays. The blank after \x01 also ends the escape; without it the letter a would be
    // read as a further hex digit.
    EXPECT_EQ(TrimControlCharacters(QStringLiteral("\t \x01 a b\r\n ")), QStringLiteral("a b"));
}

TEST_F(KeyCheckTest, OutcomesOfTheCheck) {
    struct Case {
        const char* typed;
        TKeyCheckOutcome outcome;
        const char* mark;
        int node;             // the root node showing the key, -1 for none
        const char* caption;  // its caption
        QStringList notices;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {"Software\\Microsoft", TKeyCheckOutcome::InvalidName, "nepoznat", -1, "", {}, {"Invalid key name."}},
        {"   ", TKeyCheckOutcome::InvalidName, "nepoznat", -1, "", {}, {"Invalid key name."}},
        // The caption's root is the node's own name; the rest is as typed.
        {"hkey_local_machine\\software",
         TKeyCheckOutcome::Exists,
         "hlm",
         2,
         "HKEY_LOCAL_MACHINE\\software",
         {"exists"},
         {}},
        {"HKEY_CURRENT_USER", TKeyCheckOutcome::Exists, "hcu", 1, "HKEY_CURRENT_USER\\", {"exists"}, {}},
        {"HKEY_LOCAL_MACHINE\\Security",
         TKeyCheckOutcome::ExistsUnreadable,
         "hlm",
         2,
         "HKEY_LOCAL_MACHINE\\Security",
         {"unreadable"},
         {}},
        // Opened with its blanks as typed, it is not there; its parent's list finds the trimmed name.
        {" HKEY_USERS\\.Default \t",
         TKeyCheckOutcome::Exists,
         "hcuss",
         3,
         "HKEY_USERS\\.Default \t",
         {"exists"},
         {}},
        // Unopenable: the parent's list is the last resort, and it compares letter case.
        {"HKEY_CURRENT_CONFIG\\Software",
         TKeyCheckOutcome::Exists,
         "hcc",
         4,
         "HKEY_CURRENT_CONFIG\\Software",
         {"exists"},
         {}},
        {"HKEY_CURRENT_CONFIG\\software", TKeyCheckOutcome::NotFound, "hcc", -1, "", {"not found"}, {}},
        {"HKEY_CURRENT_USER\\Software\\Nowhere",
         TKeyCheckOutcome::NotFound,
         "hcu",
         -1,
         "",
         {"not found"},
         {}},
        {"HKEY_CLASSES_ROOT\\.txt", TKeyCheckOutcome::NotFound, "hcr", -1, "", {"not found"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A result of the check before is gone.
        check.Check(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Wine"));
        // The check just made logged its own "exists" notice, which must not count for the case.
        // Since tick is false it wrote no marker, so the notices go on showing in each case.
        notices.shown.clear();
        dialogs.shown.clear();

        const TKeyCheckResult result = check.Check(QString::fromUtf8(c.typed));
        EXPECT_EQ(result.Outcome, c.outcome);
        EXPECT_EQ(check.RootMark(), QString::fromUtf8(c.mark));
        // Comparing all five captions also proves that node 2, filled by the check before, is bare
        // again unless the case itself fills it.
        QStringList captions = kBareRoots;
        if (c.node >= 0) captions[c.node] = QString::fromUtf8(c.caption);
        EXPECT_EQ(check.RootCaptions(), captions);
        EXPECT_EQ(notices.shown, c.notices);
        EXPECT_EQ(dialogs.Messages(), c.messages);
        // The notices' default choice is CheckSpelling, so a key not found sends the user back to
        // the edit field; the other outcomes ask for nothing.
        EXPECT_EQ(result.FollowUp, c.outcome == TKeyCheckOutcome::NotFound ? TKeyCheckFollowUp::FocusKeyEdit
                                                                           : TKeyCheckFollowUp::None);
        // A case without a node asks node 0, which no case here fills, and must get no key.
        EXPECT_EQ(check.KeyToBookmark(c.node < 0 ? 0 : c.node).has_value(), c.node >= 0);
    }
}

TEST_F(KeyCheckTest, TheStepsStopAtTheFirstAnswer) {
    check.Check(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Wine"));
    // The key opened, so neither the probe nor the parent's list was asked for.
    EXPECT_EQ(lookup.asked, QStringList{"open HKEY_LOCAL_MACHINE\\Software\\Wine"});
    lookup.asked.clear();
    check.Check(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Wine\\Missing"));
    // With no answer from the first two steps all three run, in this order, and the last one asks
    // about the parent instead of the key itself.
    EXPECT_EQ(lookup.asked, (QStringList{"open HKEY_LOCAL_MACHINE\\Software\\Wine\\Missing",
                                         "probe HKEY_LOCAL_MACHINE\\Software\\Wine\\Missing",
                                         "list HKEY_LOCAL_MACHINE\\Software\\Wine"}));
    lookup.asked.clear();
    check.Check(QStringLiteral("Software"));
    // Text without a known root is refused before the registry is asked anything.
    EXPECT_TRUE(lookup.asked.isEmpty());
}

TEST_F(KeyCheckTest, DoNotDisplayTheNoticeAgainIsAMarkerFilePerNotice) {
    // Not ticked: no marker, the notice shows again.
    check.Check(QStringLiteral("HKEY_CURRENT_USER\\Software"));
    EXPECT_EQ(Marker("1A.mht"), QByteArray("<missing>"));
    notices.tick = true;
    check.Check(QStringLiteral("HKEY_CURRENT_USER\\Software"));
    // The marker holds the text passed to the checker's constructor. The notice shown with the
    // tick set is still logged, so two are expected by now.
    EXPECT_EQ(Marker("1A.mht"), QByteArray("page seven"));
    EXPECT_EQ(notices.shown, (QStringList{"exists", "exists"}));

    // From now on an existing key shows only in the roots' tree; the other notice still shows.
    notices.tick = false;
    // The tick is off again, so the silence here comes from the marker on disk and not from the
    // current answer.
    check.Check(QStringLiteral("HKEY_LOCAL_MACHINE\\Software"));
    EXPECT_EQ(check.RootCaptions()[2], QStringLiteral("HKEY_LOCAL_MACHINE\\Software"));
    check.Check(QStringLiteral("HKEY_LOCAL_MACHINE\\Security"));
    EXPECT_EQ(notices.shown, (QStringList{"exists", "exists", "unreadable"}));
    EXPECT_EQ(Marker("1B.mht"), QByteArray("<missing>"));
    notices.tick = true;
    check.Check(QStringLiteral("HKEY_LOCAL_MACHINE\\Security"));
    // The check before this one wrote 1B.mht, so this one adds no third "unreadable".
    check.Check(QStringLiteral("HKEY_LOCAL_MACHINE\\Security"));
    EXPECT_EQ(notices.shown, (QStringList{"exists", "exists", "unreadable", "unreadable"}));
    EXPECT_EQ(Marker("1B.mht"), QByteArray("page seven"));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(KeyCheckTest, RootNodesAndTheTypedPathOpenOrBookmarkKeys) {
    // Bare roots bookmark nothing.
    for (int node = -1; node <= 5; ++node) EXPECT_FALSE(check.KeyToBookmark(node).has_value()) << node;
    check.Check(QStringLiteral("hkey_local_machine\\software"));
    EXPECT_EQ(check.KeyToBookmark(2), QStringLiteral("HKEY_LOCAL_MACHINE\\software"));
    EXPECT_FALSE(check.KeyToBookmark(1).has_value());

    // OpenTypedKey hands the text on with its blanks, while OpenCheckedKey uses the trimmed key of
    // the last check, even though that key was not found.
    check.OpenTypedKey(QStringLiteral(" HKEY_CURRENT_USER\\x "));
    check.Check(QStringLiteral(" HKEY_CURRENT_USER\\Nowhere "));
    check.OpenCheckedKey();
    EXPECT_EQ(opened, (QStringList{" HKEY_CURRENT_USER\\x ", "HKEY_CURRENT_USER\\Nowhere"}));
}

TEST_F(KeyCheckTest, JustBookmarkTheKeyStoresAKeyThatDoesNotExist) {
    // Creates an empty store file, so that the bookmark loaded back at the end can only come from
    // Accept.
    WriteStore("");
    TBookmarkTreeEditor bookmarks(DataFolder(), dialogs, {});
    ASSERT_TRUE(bookmarks.Load());
    TAddBookmark add(bookmarks, dialogs);

    notices.choice = TNotFoundChoice::JustBookmark;
    const TKeyCheckResult result = check.Check(QStringLiteral("  HKEY_CURRENT_USER\\Software\\Nowhere\r\n"));
    EXPECT_EQ(result.Outcome, TKeyCheckOutcome::NotFound);
    ASSERT_EQ(result.FollowUp, TKeyCheckFollowUp::AddBookmark);
    // The blanks in front and the line end behind are gone, so the key can go into a one-line
    // store record as it is.
    EXPECT_EQ(result.BookmarkKey, QStringLiteral("HKEY_CURRENT_USER\\Software\\Nowhere"));

    add.BookmarkKey = result.BookmarkKey;
    EXPECT_TRUE(add.Accept(QStringLiteral("Nowhere"), QStringLiteral("Later"), {}));
    EXPECT_EQ(StoreBytes(), QByteArray("Later#Nowhere##HKEY_CURRENT_USER\\Software\\Nowhere\r\n"));
    EXPECT_EQ(bookmarks.Tree().KeyPath(1), QStringLiteral("HKEY_CURRENT_USER\\Software\\Nowhere"));
}

}  // namespace
}  // namespace corvid

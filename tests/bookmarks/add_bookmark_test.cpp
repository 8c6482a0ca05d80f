#include "bookmarks/add_bookmark.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <QFile>

#include "bookmarks/bookmark_tree_editor.h"
#include "bookmarks/key_check.h"
#include "tests/bookmarks/store_fixture.h"

namespace corvid {
namespace {

using test::Lines;

constexpr const char* kStore = "Miscellaneous#Old##HKEY_USERS\r\nTools#Run##HKEY_CURRENT_USER\\Software\r\n";

class AddBookmarkTest : public test::StoreFixture {
  protected:
    void SetUp() override {
        WriteStore(kStore);
        ASSERT_TRUE(bookmarks.Load());
        add.BookmarkKey = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Wine");
        add.MarkTitle = [this](bool marked) { marks.push_back(marked); };
    }

    TBookmarkTreeEditor bookmarks{DataFolder(), dialogs, {}};
    TAddBookmark add{bookmarks, dialogs};
    std::vector<bool> marks;
};

TEST_F(AddBookmarkTest, RefusedAddsTellWhyAndLeaveTheStoreAlone) {
    struct Case {
        const char* title;
        const char* category;
        const char* boxTitle;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"", "Tools", "Warning", "Please,Choose a Title for Bookmark"},
        {"A#B", "Tools", "Corvid Seek", "Item title can not contain  \"#\" character."},
        {"Fine", "To#ols", "Corvid Seek", "Item title can not contain  \"#\" character."},
        {"Run", "Tools", "Warning",
         "Bookmark with the same Title Already exists in Category \"Tools\". Please Choose Diferent Bokmark "
         "Title "
         "or Change Category"},
        // Another letter-case form of a category is the same category in the tree.
        {"Run", "TOOLS", "Warning",
         "Bookmark with the same Title Already exists in Category \"TOOLS\". Please Choose Diferent Bokmark "
         "Title "
         "or Change Category"},
        {"Old", "", "Warning",
         "Bookmark with the same Title already exists in Category \"Miscellaneous\". Please Choose Diferent "
         "Bokmark Title or Change Category"},
        // Typed out, the default category gets the message that names a category.
        {"Old", "Miscellaneous", "Warning",
         "Bookmark with the same Title Already exists in Category \"Miscellaneous\". Please Choose Diferent "
         "Bokmark Title or Change Category"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.category);
        dialogs.shown.clear();
        EXPECT_FALSE(add.Accept(QString::fromUtf8(c.title), QString::fromUtf8(c.category), {"words"}));
        EXPECT_TRUE(add.LastFailed());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].Title, QString::fromUtf8(c.boxTitle));
        EXPECT_EQ(dialogs.shown[0].Text, QString::fromUtf8(c.message));
        EXPECT_EQ(StoreBytes(), QByteArray(kStore));
    }
    // Only the empty title marks the title box, and only while its warning shows.
    EXPECT_EQ(marks, (std::vector<bool>{true, false}));
}

TEST_F(AddBookmarkTest, AcceptedAddsAppendTheLineAndRefreshTheTree) {
    EXPECT_EQ(add.Categories(), (QStringList{"Miscellaneous", "Tools"}));
    // The same title in another category is no duplicate; no category means "Miscellaneous".
    EXPECT_TRUE(add.Accept(QStringLiteral("Run"), QStringLiteral("Misc"), {"a", "", "b"}));
    EXPECT_TRUE(add.Accept(QStringLiteral("New"), QString(), {}));
    EXPECT_FALSE(add.LastFailed());
    EXPECT_EQ(StoreLinesOnDisk(),
              Lines({"Miscellaneous#Old##HKEY_USERS", "Tools#Run##HKEY_CURRENT_USER\\Software",
                     "Misc#Run#a\x07\x07"
                     "b\x07#HKEY_LOCAL_MACHINE\\Software\\Wine",
                     "Miscellaneous#New##HKEY_LOCAL_MACHINE\\Software\\Wine"}));
    EXPECT_EQ(add.Categories(), (QStringList{"Misc", "Miscellaneous", "Tools"}));
    EXPECT_EQ(bookmarks.Tree().Description(1), (QStringList{"a", "b"}));
    EXPECT_TRUE(bookmarks.Tree().Description(3).isEmpty());
    EXPECT_TRUE(dialogs.shown.empty());
}

// The key paths of a .reg export (UTF-16LE, as `wine reg export` writes it).
QStringList ExportedKeys(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    const QByteArray bytes = file.readAll().mid(2);
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    QStringList keys;
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1Char('['))) keys << line.mid(1, line.size() - 2);
    return keys;
}

// Wine names keys "#" below every device interface ("...\\##?#ROOT#...\\#"): every key of a real prefix's
// DeviceClasses, and the hostile keys, are stored and read back whole, with their descriptions (which
// may hold "#" and even a key path of their own).
TEST_F(AddBookmarkTest, KeysHoldingHashReadBackWhole) {
    const std::string wine = std::string(CORVID_FIXTURES) + "/wine_prefix/export/";
    QStringList keys = ExportedKeys(wine + "deviceclasses.reg") + ExportedKeys(wine + "hklm.reg");
    keys << QStringLiteral("HKCU\\Software\\Short#Root");  // stored with the long name
    ASSERT_GT(keys.size(), 40);
    int hashKeys = 0;
    for (int i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        hashKeys += keys[i].contains(QLatin1Char('#'));
        const QStringList description =
            i % 2 ? QStringList{"see #HKEY_LOCAL_MACHINE\\Elsewhere #1", "#"} : QStringList{};
        add.BookmarkKey = keys[i];
        const QString title = QStringLiteral("Key %1").arg(i);
        ASSERT_TRUE(add.Accept(title, QStringLiteral("Devices"), description));
        int row = 0;
        while (row < bookmarks.Tree().Size() && bookmarks.Tree().Row(row).Caption != title) ++row;
        ASSERT_LT(row, bookmarks.Tree().Size());
        EXPECT_EQ(bookmarks.Tree().KeyPath(row), WithLongRootName(keys[i]));
        EXPECT_EQ(bookmarks.Tree().Description(row), description);
    }
    EXPECT_GT(hashKeys, 20);
    // The lines of before read as they did.
    const TBookmarkTree& stored = bookmarks.Tree();
    EXPECT_EQ(stored.KeyPath(stored.Size() - 3), QStringLiteral("HKEY_USERS"));
    EXPECT_EQ(stored.KeyPath(stored.Size() - 1), QStringLiteral("HKEY_CURRENT_USER\\Software"));
}

TEST_F(AddBookmarkTest, AnAddStartsFromTheFileAsItIsNow) {
    // Deleted outside the program: the add does not bring the old bookmarks back.
    std::filesystem::remove(StorePath());
    EXPECT_TRUE(add.Accept(QStringLiteral("Only"), QStringLiteral("One"), {}));
    EXPECT_EQ(StoreBytes(), QByteArray("One#Only##HKEY_LOCAL_MACHINE\\Software\\Wine\r\n"));
    EXPECT_EQ(add.Categories(), QStringList{"One"});
}

}  // namespace
}  // namespace corvid

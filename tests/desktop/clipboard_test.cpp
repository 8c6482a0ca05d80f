/*
 * Checks the clipboard data made for a list of files, first byte by byte in each format, then
 * through Qt's own URL reader, and last on the real clipboard object of the test application.
 * Paths are trimmed, blank ones are dropped, and the rest are written last to first. Cut and copy
 * differ in the first word of the GNOME format and in the KDE mark.
 */
#include "platform/desktop/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

#include "tests/desktop/desktop_test_env.h"

namespace corvid {
namespace {

struct MimeCase {
    const char* name;
    QStringList paths;
    bool cut;
    QByteArray uriList;
    QByteArray gnome;
};

TEST(FilesMimeData, BytesOfEachFormat) {
    // The two lists end differently: each line of the URI list closes with CR LF, while the GNOME
    // text puts a line feed before each URI and none after the last. With no paths left that gives
    // an empty list and the bare word "cut".
    const MimeCase cases[] = {
        {"copy of two, last path first",
         {"/data/a.txt", "/data/b c.txt"},
         false,
         "file:///data/b%20c.txt\r\nfile:///data/a.txt\r\n",
         "copy\nfile:///data/b%20c.txt\nfile:///data/a.txt"},
        {"cut of one, non-ASCII and reserved characters encoded",
         {QString::fromUtf8("/data/ünï #1%?.txt")},
         true,
         "file:///data/%C3%BCn%C3%AF%20%231%25%3F.txt\r\n",
         "cut\nfile:///data/%C3%BCn%C3%AF%20%231%25%3F.txt"},
        {"control characters and blanks trimmed at both ends only; blank paths dropped",
         {QString::fromUtf8(" \t/data/x y.txt\r\n\x01"), "   ", "", "/data/folder/"},
         false,
         "file:///data/folder/\r\nfile:///data/x%20y.txt\r\n",
         "copy\nfile:///data/folder/\nfile:///data/x%20y.txt"},
        {"nothing left", {" ", "\n"}, true, "", "cut"},
    };
    for (const MimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMimeData> data = MakeFilesMimeData(c.paths, c.cut);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->data("text/uri-list"), c.uriList);
        EXPECT_EQ(data->data("x-special/gnome-copied-files"), c.gnome);
        // A copy must lack the KDE format altogether, not carry it with another value.
        EXPECT_EQ(data->hasFormat("application/x-kde-cutselection"), c.cut);
        if (c.cut) {
            EXPECT_EQ(data->data("application/x-kde-cutselection"), "1");
        }
    }
}

// An unencoded # would start a URL fragment and cut the file name short, so the odd name has to
// survive the round trip.
TEST(FilesMimeData, QtReadsBackTheLocalFiles) {
    const QString odd = QString::fromUtf8("/data/名前 #1%.txt");
    const std::unique_ptr<QMimeData> data = MakeFilesMimeData({"/data/a.txt", odd}, false);
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile(), odd);
    EXPECT_EQ(urls[1].toLocalFile(), "/data/a.txt");
}

TEST(FilesOnClipboard, PutReplacesTheClipboardAndNothingLeftLeavesItAlone) {
    test::DesktopApp();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text shows whether the refused calls below touched the clipboard.
    clipboard->setText("before");

    EXPECT_FALSE(PutFilesOnClipboard({}, false));
    EXPECT_FALSE(PutFilesOnClipboard({" \t"}, true));
    EXPECT_EQ(clipboard->text(), "before");

    ASSERT_TRUE(PutFilesOnClipboard({"/data/a.txt"}, true));
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "cut\nfile:///data/a.txt");
    EXPECT_EQ(data->data("application/x-kde-cutselection"), "1");

    ASSERT_TRUE(PutFilesOnClipboard({"/data/a.txt"}, false));
    // The data is fetched again because the second put replaced the object the old pointer
    // referred to.
    data = clipboard->mimeData();
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\nfile:///data/a.txt");
    EXPECT_FALSE(data->hasFormat("application/x-kde-cutselection"))
        << "a copy carried the cut mark of before";
}

}  // namespace
}  // namespace corvid

/*
 * Tests the help pages from end to end: the copies embedded in the program, the writing of missing
 * ones to a data folder, and the loading of one for display. The files under CORVID_HELP_SOURCES
 * are the reference for the embedded pages, and the embedded pages are in turn the reference for
 * what lands on disk. Each test that touches the disk works in its own TempTree, so the tests
 * share no state and can run in any order.
 */
#include "shell/help_pages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "shell/mhtml.h"
#include "tests/support/qt_printers.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// Gives an empty string when the file cannot be opened, so a wrong source folder shows up as empty
// text and not as an error.
std::string SourceFile(const std::string& name) {
    std::ifstream in(std::string(CORVID_HELP_SOURCES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb". The input must have bare LF line ends: an
// existing CR LF would come out as CR CR LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tells a kept file from one replaced by a new file with the same bytes, which comparing contents
// cannot do. A failed lstat gives 0.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(HelpPages, TheProgramCarriesEachPageAsItsSourceInMhtml) {
    const std::string css = SourceFile("help.css");
    ASSERT_FALSE(css.empty()) << "help sources at " << CORVID_HELP_SOURCES;
    for (int page = 1; page <= kHelpPageCount; ++page) {
        SCOPED_TRACE(page);
        const QByteArray bytes = EmbeddedHelpPage(page);
        ASSERT_TRUE(bytes.startsWith("MIME-Version: 1.0\r\n"));
        const TMhtmlDocument doc = ReadMhtml(bytes.toStdString());
        // These two checks are ASSERTs because the lines below index Parts[0] and Parts[1].
        ASSERT_EQ(doc.Root, 0) << doc.Error;
        ASSERT_EQ(doc.Parts.size(), 2u);
        EXPECT_EQ(doc.Parts[0].ContentType, "text/html");
        EXPECT_EQ(doc.Parts[0].Charset, "utf-8");
        // The HTML part is expected with CR LF line ends, while the stylesheet must match its
        // source byte for byte.
        EXPECT_EQ(doc.Parts[0].Body, WithCrLf(SourceFile(std::to_string(page) + ".html")));
        EXPECT_EQ(doc.Parts[1].Body, css);
        EXPECT_EQ(HelpPageFileName(page), QStringLiteral("%1.mht").arg(page));
    }
    for (int outside : {-1, 0, 9}) EXPECT_TRUE(EmbeddedHelpPage(outside).isEmpty()) << outside;
}

TEST(HelpPages, WrittenWhenMissingAndNeverReplaced) {
    test::TempTree tree;
    // The slash at the end is needed: the path lambda joins folder and file name by plain
    // concatenation.
    const std::string folder = tree.Dir("Corvid+") + "/";
    const QString dataFolder = QString::fromStdString(folder);
    const auto path = [&](int page) { return folder + std::to_string(page) + ".mht"; };

    THelpPagesWritten first = WriteMissingHelpPages(dataFolder);
    EXPECT_TRUE(first.Errors.isEmpty()) << first.Errors;
    ASSERT_EQ(first.Written.size(), kHelpPageCount);
    std::map<int, ino_t> inodes;
    for (int page = 1; page <= kHelpPageCount; ++page) {
        EXPECT_EQ(Read(path(page)), EmbeddedHelpPage(page).toStdString()) << page;
        inodes[page] = Inode(path(page));
    }

    // The user changes one page, damages another, deletes a third and puts a folder in place of a
    // fourth: only the deleted one is written again.
    tree.File("Corvid+/3.mht", "changed by hand");
    tree.File("Corvid+/4.mht", "");
    unlink(path(5).c_str());
    // The file has to go first, since a folder cannot be made under a name that a file still
    // holds.
    unlink(path(6).c_str());
    tree.Dir("Corvid+/6.mht");
    const THelpPagesWritten again = WriteMissingHelpPages(dataFolder);
    EXPECT_TRUE(again.Errors.isEmpty()) << again.Errors;
    EXPECT_EQ(again.Written, QStringList{QStringLiteral("5.mht")});
    EXPECT_EQ(Read(path(3)), "changed by hand");
    EXPECT_EQ(Read(path(4)), "");
    EXPECT_EQ(Read(path(5)), EmbeddedHelpPage(5).toStdString());
    for (int page : {1, 2, 7, 8})
        EXPECT_EQ(Inode(path(page)), inodes[page]) << "page " << page << " rewritten";

    // Nothing left behind by the writes: eight pages and the folder, no temporary files.
    EXPECT_TRUE(WriteMissingHelpPages(dataFolder).Written.isEmpty());
    // The iterator skips "." and ".." but lists hidden names, so a leftover dot file would be
    // counted too. Seven files and the folder 6.mht make eight.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, kHelpPageCount);
}

TEST(HelpPages, AFolderThatCannotTakeThemReportsEachPage) {
    test::TempTree tree;
    const THelpPagesWritten result = WriteMissingHelpPages(QString::fromStdString(tree.Path("missing/")));
    EXPECT_TRUE(result.Written.isEmpty());
    // One error is expected for each page, so the first failure must not end the loop. The ASSERT
    // also guards Errors[0] below.
    ASSERT_EQ(result.Errors.size(), kHelpPageCount);
    EXPECT_TRUE(result.Errors[0].contains(QStringLiteral("Cannot write"))) << result.Errors[0];
}

TEST(HelpPages, LoadingShowsThePageOrSaysWhyNot) {
    test::TempTree tree;
    const QString folder = QString::fromStdString(tree.Dir("data") + "/");
    WriteMissingHelpPages(folder);
    // The explicit length is needed because the text starts with a NUL byte, which would otherwise
    // end it at once: 3 control bytes and 7 letters make 10.
    tree.File("data/damaged.mht", std::string("\x00\x01\x02garbage", 10));
    tree.File("data/plain.mht", "<html><body><p>typed over</p></body></html>");
    tree.Dir("data/folder.mht");
    // A plain blocking open of a FIFO for reading waits until a writer appears, and none ever does
    // here.
    tree.Fifo("data/pipe.mht");
    struct Case {
        const char* file;
        bool ok;
        const char* shows;  // a piece of the text shown
    };
    const std::vector<Case> cases = {
        {"1.mht", true, "<h1>Search Parameters</h1>"},
        {"8.mht", true, "<h1>Bookmark key from registry</h1>"},
        {"plain.mht", true, "typed over"},
        {"missing.mht", false, "is missing."},
        {"damaged.mht", false, "is damaged."},
        {"folder.mht", false, "is not a file."},
        {"pipe.mht", false, "is not a file."},  // and does not hang
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = folder + QLatin1String(c.file);
        const THelpDocument doc = LoadHelpPage(path);
        EXPECT_EQ(doc.Ok, c.ok);
        EXPECT_TRUE(doc.Html.contains(QLatin1String(c.shows))) << doc.Html;
        if (!c.ok) {
            // The message is HTML, so the path is looked for in its escaped form.
            EXPECT_TRUE(doc.Html.contains(path.toHtmlEscaped())) << doc.Html;
            EXPECT_TRUE(doc.Html.contains(QStringLiteral("cannot be shown"))) << doc.Html;
        }
    }
    // The stylesheet comes from the page file itself, found by the page's relative reference.
    const THelpDocument page = LoadHelpPage(folder + QStringLiteral("3.mht"));
    EXPECT_EQ(page.Resource(QUrl(QStringLiteral("help.css"))).toStdString(), SourceFile("help.css"));
    // Null is stricter than empty: a resource that is not in the page must differ from one found
    // with no bytes.
    EXPECT_TRUE(page.Resource(QUrl(QStringLiteral("other.css"))).isNull());
}

}  // namespace
}  // namespace corvid

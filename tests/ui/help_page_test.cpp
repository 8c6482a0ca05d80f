/*
 * Drives the help page through the whole main window, as a user would: by its Help button and its
 * links. Pressing Help puts the page files into the data folder and the browser shows what those
 * files hold, so the tests compare three things: the files on disk, the page number the help page
 * reports and the title or text in the browser. Several tests alter or remove a file, then press
 * Help or a link to see which content wins. The fixture gives each test its own temporary tree and
 * a fresh window.
 */
#include "ui/window/help_page.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <fstream>
#include <iterator>

#include "shell/help_pages.h"
#include "shell/mhtml.h"
#include "tests/support/fifo_release.h"
#include "tests/support/qt_printers.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "tests/ui/window_services.h"
#include "ui/common/object_names.h"
#include "ui/window/main_window.h"

namespace corvid {
namespace {

// One link of the help page: the object name its label is found by, the text on that label, the
// page number it opens and the document title expected afterwards.
struct LinkCase {
    const char* name;
    const char* caption;
    int page;
    const char* title;
};
// The entry at index i opens page i + 1, so kHelpPageLinks[4] is page 5; the tests below rely on
// this offset. Where a caption starts with "-", the title is the same text without it.
const LinkCase kLinks[] = {
    {names::kHelpPageLinks[0], "-Search Parameters", 1, "Search Parameters"},
    {names::kHelpPageLinks[1], "Some options at \"Name and Location\"", 2,
     "Some options at \"Name and Location\""},
    {names::kHelpPageLinks[2], "-File Attributes", 3, "File Attributes"},
    {names::kHelpPageLinks[3], "-Registry Search window", 4, "Registry Search window"},
    {names::kHelpPageLinks[4], "-Registry Search options", 5, "Registry Search options"},
    {names::kHelpPageLinks[5], "-Bookmark key from registry after searching", 6,
     "Bookmark key from registry after searching"},
    {names::kHelpPageLinks[6], "-Manage Bookmarks", 7, "Manage Bookmarks"},
    {names::kHelpPageLinks[7], "-Bookmark key from registry", 8, "Bookmark key from registry"},
};

// The whole window, as the Help button lives in its top bar; its data folder is in a temporary tree.
class HelpPageTest : public testing::Test, protected test::WindowServices {
  protected:
    HelpPageTest() {
        test::UseSettingsFolder(tree.Dir("config"));
        // Set before MakeWindow, so that whatever the window looks up while it is being built
        // already points into the temporary tree. The variables belong to the whole process, and
        // the next fixture sets them anew.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(tree.Path("config")));
        qputenv("XDG_DATA_HOME", QString::fromStdString(tree.Dir("data")).toUtf8());
        window = MakeWindow();
        window->show();
    }
    // EXPECT_NE rather than ASSERT_NE, because a gtest ASSERT cannot be used in a function that
    // returns a value. A wrong name is therefore reported, but null is still returned to the
    // caller.
    template <typename T>
    T* Find(const char* name) {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // QTest delivers the click before it returns, so the tests check the result straight away,
    // without waiting for a signal.
    void PressHelp() { QTest::mouseClick(Find<QPushButton>(names::kHelpButton), Qt::LeftButton); }
    QTextBrowser* Browser() { return Find<QTextBrowser>(names::kHelpBrowser); }
    // Comes from the title in the loaded page itself, so it shows which content was read,
    // independently of the number ShownPage() gives.
    QString Title() { return Browser()->documentTitle(); }
    // Pages are numbered from 1: page 3 is "data/Corvid+/3.mht" in the tree, below the folder
    // XDG_DATA_HOME names.
    std::string PagePath(int page) { return tree.Path("data/Corvid+/" + std::to_string(page) + ".mht"); }

    // Declared before the window: members are destroyed in reverse order, so the window goes while
    // its tree still exists.
    test::TempTree tree;
    std::unique_ptr<TMainForm> window;
};

TEST_F(HelpPageTest, TheHelpButtonWritesThePagesAndShowsTheFirst) {
    // No page may exist yet, or the files found after the press would not prove that Help wrote
    // them.
    for (int page = 1; page <= kHelpPageCount; ++page)
        ASSERT_FALSE(QFile::exists(QString::fromStdString(PagePath(page))));
    PressHelp();
    EXPECT_EQ(window->Pages()->currentWidget(), Find<QWidget>(names::kHelpPage));
    EXPECT_TRUE(Find<QLabel>(names::kHelpHeading)->isVisible());
    for (int page = 1; page <= kHelpPageCount; ++page) {
        QFile file(QString::fromStdString(PagePath(page)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        EXPECT_EQ(file.readAll(), EmbeddedHelpPage(page)) << page;
    }
    EXPECT_EQ(window->HelpPage().ShownPage(), 1);
    EXPECT_EQ(Title(), QStringLiteral("Search Parameters"));
    EXPECT_TRUE(Browser()->toPlainText().contains(QStringLiteral("Containing Text")));

    // The stylesheet came from the page file: the heading is drawn in its navy.
    const QTextBlock heading = Browser()->document()->begin();
    EXPECT_EQ(heading.text(), QStringLiteral("Search Parameters"));
    // Qt turns the stylesheet into character formats while it imports the HTML, so the colour is
    // read from the heading's first run of text.
    EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 128));
}

TEST_F(HelpPageTest, EachLinkShowsItsPage) {
    PressHelp();
    for (const LinkCase& c : kLinks) {
        SCOPED_TRACE(c.name);
        QLabel* link = Find<QLabel>(c.name);
        // Find has already reported a missing label; this ends the test before the null pointer is
        // used.
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(link->font().bold());
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_EQ(window->HelpPage().ShownPage(), c.page);
        EXPECT_EQ(Title(), QString::fromUtf8(c.title));
    }
    // The keyboard reaches them too, and the pages link to each other.
    QLabel* attributes = Find<QLabel>(names::kHelpPageLinks[2]);
    attributes->setFocus();
    // The loop above ended on page 8, so page 3 can only come from this key press.
    QTest::keyClick(attributes, Qt::Key_Return);
    EXPECT_EQ(window->HelpPage().ShownPage(), 3);
    // Emitted directly, which spares the test from finding the link's place in the laid-out text.
    // The relative name "2.mht" has to lead to page 2.
    emit Browser()->anchorClicked(QUrl(QStringLiteral("2.mht")));
    EXPECT_EQ(window->HelpPage().ShownPage(), 2);
    EXPECT_EQ(Title(), QString::fromUtf8(kLinks[1].title));
}

TEST_F(HelpPageTest, AMissingPageSaysSoUntilHelpWritesItAgain) {
    PressHelp();
    QFile::remove(QString::fromStdString(PagePath(5)));
    QTest::mouseClick(Find<QLabel>(names::kHelpPageLinks[4]), Qt::LeftButton);
    const QString shown = Browser()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("This help page cannot be shown"))) << shown;
    EXPECT_TRUE(shown.contains(QString::fromStdString(PagePath(5)))) << shown;
    EXPECT_TRUE(shown.contains(QStringLiteral("is missing"))) << shown;

    // Following a link does not bring the file back, as the message above shows; pressing Help
    // does, and then the same link shows page 5.
    PressHelp();
    QTest::mouseClick(Find<QLabel>(names::kHelpPageLinks[4]), Qt::LeftButton);
    EXPECT_EQ(Title(), QStringLiteral("Registry Search options"));
}

TEST_F(HelpPageTest, APageTheUserChangedIsShownAsChangedAndKept) {
    PressHelp();
    // A single-part page, unlike one with separate parts for its images. "=E2=80=93" is the
    // quoted-printable form of the three UTF-8 bytes of an en dash, so the text check below covers
    // both decoding steps.
    const std::string changed =
        "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n<title>Mine</title><p>My own notes =E2=80=93 "
        "kept</p>";
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before Help is pressed.
    std::ofstream(PagePath(1), std::ios::binary | std::ios::trunc) << changed;
    PressHelp();
    EXPECT_EQ(Title(), QStringLiteral("Mine"));
    EXPECT_TRUE(Browser()->toPlainText().contains(QString::fromUtf8("My own notes – kept")));
    std::ifstream in(PagePath(1), std::ios::binary);
    // Compares the raw bytes, since the title alone would not show whether Help had rewritten the
    // file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), changed);
}

// A page file is the user's to change, so what it refers to is not trusted: only its own parts are
// shown. Anything else (a local image, a stylesheet elsewhere, a FIFO that would freeze the window,
// /dev/zero that would exhaust its memory) is an empty resource, and no file is read for it.
TEST_F(HelpPageTest, APageShowsOnlyWhatItsOwnFileHolds) {
    const std::string outside = tree.File("private/photo.png", "the user's own picture");
    const std::string style = tree.File("private/style.css", "p { color: red; }");
    const std::string fifo = tree.Fifo("private/pipe.png");
    // The page and the later resource requests build their URLs the same way, so both ask for the
    // very same addresses.
    const auto local = [](const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path));
    };
    const std::string html =
        "<title>Mine</title><link rel=\"stylesheet\" href=\"" + local(style).toString().toStdString() +
        "\"><p>text</p><img src=\"inside.png\"><img src=\"" + local(outside).toString().toStdString() +
        "\"><img src=\"" + local(fifo).toString().toStdString() + "\">";
    // The second part's location equals the src of the first image, which makes it the one image
    // of the three that the page file can supply.
    std::ofstream(PagePath(1), std::ios::binary | std::ios::trunc)
        << ComposeMhtml("Mine", {{.ContentType = "text/html; charset=\"utf-8\"",
                                  .ContentLocation = "file:///help/1.html",
                                  .Body = html},
                                 {.ContentType = "image/png",
                                  .ContentLocation = "inside.png",
                                  .Body = "the page's own picture",
                                  .Base64 = true}});
    EXPECT_TRUE(test::EndsWithoutWaitingOnFifos(
        [&] {
            PressHelp();
            Browser()->grab();  // lays the page out and draws it, images included
        },
        {fifo}))
        << "the window waited on the FIFO";
    // Without this the refusals below could pass merely because some other page was on show.
    ASSERT_EQ(Title(), QStringLiteral("Mine"));
    QTextDocument* document = Browser()->document();
    // The part's bytes are no real picture, so they are compared as they are and not as a decoded
    // image.
    EXPECT_EQ(document->resource(QTextDocument::ImageResource, QUrl("inside.png")).toByteArray(),
              QByteArray("the page's own picture"));
    const std::string refused[] = {outside, style, fifo};
    QList<QVariant> images, sheets;
    EXPECT_TRUE(test::EndsWithoutWaitingOnFifos(
        [&] {
            // Each path is asked for as both kinds, a picture as a stylesheet too, so a refusal
            // cannot depend on the type requested. Both lists grow by one per path, which keeps
            // index i in step with refused[i].
            for (const std::string& path : refused) {
                images << document->resource(QTextDocument::ImageResource, local(path));
                sheets << document->resource(QTextDocument::StyleSheetResource, local(path));
            }
        },
        {fifo}))
        << "the window waited on the FIFO";
    for (qsizetype i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(refused[i]);
        // A null QVariant would also convert to an empty array, so this shows only that no content
        // came through; the null case is checked separately below.
        EXPECT_EQ(images[i].toByteArray(), QByteArray());
        EXPECT_EQ(sheets[i].toString(), QString());
    }
    // The answer itself is what keeps the document from reading a file: empty, but never null. Asked
    // directly, so that a null answer here cannot make the test read /dev/zero.
    for (const char* url : {"file:///dev/zero", "/dev/zero", "https://example.com/x.png"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(Browser()->loadResource(QTextDocument::ImageResource, QUrl(url)).isNull());
        EXPECT_FALSE(Browser()->loadResource(QTextDocument::StyleSheetResource, QUrl(url)).isNull());
    }
}

TEST_F(HelpPageTest, UninstallIsAskedForWithASignal) {
    PressHelp();
    // The spy has to exist before the click, as it counts only signals emitted after it is
    // connected.
    QSignalSpy uninstall(&window->HelpPage(), &THelpPage::uninstallRequested);
    QLabel* link = Find<QLabel>(names::kUninstallLink);
    EXPECT_EQ(link->text(), QStringLiteral("Uninstall Corvid Seek"));
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(uninstall.count(), 1);
    EXPECT_EQ(window->HelpPage().ShownPage(), 1) << "the uninstall link shows no page";
    ASSERT_NE(window->findChild<QWidget*>(QLatin1String(names::kHelpLinks)), nullptr);
    // isAncestorOf accepts any depth, so the link may sit in a nested layout widget inside the
    // links panel.
    EXPECT_TRUE(window->findChild<QWidget*>(QLatin1String(names::kHelpLinks))->isAncestorOf(link));
}

}  // namespace
}  // namespace corvid

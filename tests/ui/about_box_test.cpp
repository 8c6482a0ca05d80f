#include "ui/window/about_box.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include "ui/common/object_names.h"

namespace corvid {
namespace {

// Stands in for the browser: records the addresses the box asks the desktop to open.
class UrlSink : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST(AboutBoxTest, NavyWithWhiteTextTheHomepageOpensAndAnyOtherClickCloses) {
    TAboutBox box;
    box.show();
    QStringList texts;
    for (const QLabel* label : box.findChildren<QLabel*>()) texts << label->text();
    for (const char* text : {"Product :  Corvid Seek", "Version: 1.00", "Homepage:"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(texts.contains(QString::fromLatin1(text))) << texts.join(" | ").toStdString();
    }
    EXPECT_TRUE(box.HomepageLink()->text().contains(QString::fromLatin1(kHomepageUrl)));
    // The program's icon, from the PNGs the program carries (a missing resource gives a null pixmap).
    const auto* icon = box.findChild<QLabel*>(QLatin1String(names::kProgramIcon));
    ASSERT_NE(icon, nullptr);
    const QImage iconImage = icon->pixmap().toImage();
    EXPECT_EQ(iconImage.size(), QSize(TAboutBox::kIconSize, TAboutBox::kIconSize));
    EXPECT_EQ(iconImage.pixelColor(TAboutBox::kIconSize / 2, TAboutBox::kIconSize / 2).alpha(), 255);

    // What is painted, not what is asked for: a navy box with white letters on it.
    const QImage painted = box.grab().toImage();
    EXPECT_EQ(painted.pixelColor(1, 1), QColor(0, 0, 128));
    int white = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) white += painted.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_GT(white, 20);

    UrlSink browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    QLabel* link = box.HomepageLink();
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, link->height() / 2));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QString::fromLatin1(kHomepageUrl))});

    // The icon and the labels pass a click on to the box.
    for (const char* clicked : {names::kProgramIcon, names::kSystemName}) {
        SCOPED_TRACE(clicked);
        TAboutBox other;
        other.show();
        QTest::mouseClick(other.findChild<QLabel*>(QString::fromLatin1(clicked)), Qt::LeftButton);
        EXPECT_FALSE(other.isVisible());
    }
}

}  // namespace
}  // namespace corvid

#include "about_box_test.moc"

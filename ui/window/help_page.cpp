#include "ui/window/help_page.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "shell/help_pages.h"
#include "ui/common/object_names.h"

namespace corvid {

// The browser of the Help page: it shows one page file at a time and takes the stylesheet and
// images the page refers to from that file's other parts, never from the disk or the network.
class THelpBrowser final : public QTextBrowser {
  public:
    explicit THelpBrowser(QWidget* parent = nullptr) : QTextBrowser(parent) {}

    void Show(THelpDocument doc) {
        m_doc = std::move(doc);
        document()->setBaseUrl(m_doc.BaseUrl);
        setHtml(m_doc.Html);
    }
    const THelpDocument& Shown() const { return m_doc; }

    // Only the parts of the page's own file. Anything else is an empty answer, never a null one: on a
    // null answer the document reads a local file itself, which showed the user's files in a help page,
    // froze the window on a FIFO and ran out of memory on /dev/zero.
    QVariant loadResource(int type, const QUrl& name) override {
        QByteArray bytes = m_doc.Resource(name);
        if (bytes.isNull()) bytes = QByteArray("");
        if (type == QTextDocument::StyleSheetResource || type == QTextDocument::HtmlResource)
            return QString::fromUtf8(bytes);
        return bytes;
    }

  private:
    THelpDocument m_doc;
};

namespace {

// By page number: link N shows "N.mht".
const char* const kLinkCaptions[kHelpPageCount] = {
    "-Search Parameters",       "Some options at \"Name and Location\"",
    "-File Attributes",         "-Registry Search window",
    "-Registry Search options", "-Bookmark key from registry after searching",
    "-Manage Bookmarks",        "-Bookmark key from registry",
};

// A link drawn as the Help page's links are: bold, underlined, in the link colour, with a hand.
// One pixel of room below it lets it move down while pressed.
QLabel* MakeHelpLink(const QString& caption, const char* name) {
    auto* link = new QLabel(caption);
    link->setObjectName(QLatin1String(name));
    link->setTextFormat(Qt::PlainText);
    QFont font = link->font();
    font.setBold(true);
    font.setUnderline(true);
    link->setFont(font);
    link->setForegroundRole(QPalette::Link);
    link->setCursor(Qt::PointingHandCursor);
    link->setFocusPolicy(Qt::TabFocus);
    link->setContentsMargins(0, 0, 0, 1);
    return link;
}

void SetPressedLook(QLabel* link, bool pressed) {
    link->setContentsMargins(0, pressed ? 1 : 0, 0, pressed ? 0 : 1);
}

}  // namespace

THelpPage::THelpPage(const QString& dataFolder, QWidget* parent)
    : TWindowPage(parent), m_dataFolder(dataFolder) {
    setObjectName(QLatin1String(names::kHelpPage));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* group = new QGroupBox;
    group->setObjectName(QLatin1String(names::kHelpLinks));
    auto* rows = new QVBoxLayout(group);
    rows->setSpacing(2);
    for (int page = 1; page <= kHelpPageCount; ++page) {
        const auto index = static_cast<std::size_t>(page - 1);
        QLabel* label = MakeHelpLink(QString::fromUtf8(kLinkCaptions[index]), names::kHelpPageLinks[index]);
        label->installEventFilter(this);
        m_links[index] = label;
    }
    const auto link = [this](int page) { return m_links[static_cast<std::size_t>(page - 1)]; };
    // "-Search Parameters and Some options at "Name and Location"" reads as one line.
    auto* andLabel = new QLabel(QStringLiteral("and"));
    m_uninstall = MakeHelpLink(QStringLiteral("Uninstall Corvid Seek"), names::kUninstallLink);
    m_uninstall->installEventFilter(this);
    const std::vector<std::vector<QWidget*>> lines = {
        {link(1), andLabel, link(2), link(3)},
        {link(4), link(5), link(7)},
        {link(6), link(8)},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        for (QWidget* w : lines[i]) row->addWidget(w);
        row->addStretch();
        if (i == 0) row->addWidget(m_uninstall);
        rows->addLayout(row);
    }
    layout->addWidget(group);

    m_browser = new THelpBrowser;
    m_browser->setObjectName(QLatin1String(names::kHelpBrowser));
    // Links between the help pages lead to the page files; others go to the desktop's browser.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpPage::FollowLink);
    layout->addWidget(m_browser, 1);
}

THelpPage::~THelpPage() = default;

QTextBrowser* THelpPage::Browser() const {
    return m_browser;
}

void THelpPage::PageShown() {
    // Failures show as the missing page's message in the browser.
    WriteMissingHelpPages(m_dataFolder);
    ShowHelpPage(1);
}

void THelpPage::ShowHelpPage(int page) {
    if (page < 1 || page > kHelpPageCount) return;
    m_browser->Show(LoadHelpPage(m_dataFolder + HelpPageFileName(page)));
    m_shownPage = page;
}

void THelpPage::FollowLink(const QUrl& url) {
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
        m_browser->scrollToAnchor(url.fragment());
        return;
    }
    const QUrl target = m_browser->Shown().BaseUrl.resolved(url);
    static const QRegularExpression kPageFile(QStringLiteral("^([1-8])\\.mht$"));
    if (const QRegularExpressionMatch page = kPageFile.match(target.fileName()); page.hasMatch()) {
        ShowHelpPage(page.captured(1).toInt());
        return;
    }
    const QString scheme = target.scheme();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
        scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(target);
}

bool THelpPage::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    const auto found = std::find(m_links.begin(), m_links.end(), label);
    const bool helpLink = found != m_links.end();
    if (!label || (!helpLink && label != m_uninstall)) return QWidget::eventFilter(watched, event);

    bool activate = false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && helpLink)
                SetPressedLook(label, true);
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            if (helpLink) SetPressedLook(label, false);
            activate = label->rect().contains(mouse->position().toPoint());
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            activate = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
            break;
        }
        default:
            break;
    }
    if (!activate) return QWidget::eventFilter(watched, event);
    if (helpLink)
        ShowHelpPage(static_cast<int>(found - m_links.begin()) + 1);
    else
        emit uninstallRequested();
    return true;
}

}  // namespace corvid

#pragma once
// The Help page: eight links to the help pages, the uninstall link, and the browser showing the
// pages from the data folder, where the Help button writes them out when they are missing.

#include <QString>
#include <array>

#include "ui/common/window_page.h"

class QLabel;
class QTextBrowser;

namespace corvid {

class THelpBrowser;

class THelpPage : public TWindowPage {
    Q_OBJECT
  public:
    // `dataFolder` ends in "/".
    explicit THelpPage(const QString& dataFolder, QWidget* parent = nullptr);
    ~THelpPage() override;

    // The Help button brought the page up: the help pages missing from the data folder are written,
    // then the first one is shown.
    void PageShown() override;
    // A link: shows page 1 to 8 from the data folder as it is there now (a missing file shows a
    // message saying so).
    void ShowHelpPage(int page);
    // The page shown last, 0 before any.
    int ShownPage() const { return m_shownPage; }
    QTextBrowser* Browser() const;

  signals:
    // "Uninstall Corvid Seek" was clicked.
    void uninstallRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FollowLink(const QUrl& url);

    QString m_dataFolder;
    THelpBrowser* m_browser = nullptr;
    std::array<QLabel*, 8> m_links{};  // by page number - 1
    QLabel* m_uninstall = nullptr;
    int m_shownPage = 0;
};

}  // namespace corvid

#pragma once

#include <QDialog>

class QLabel;

namespace corvid {

// The maker's web site, shown and opened by the About box. A reserved name until the maker's own
// address is settled: a guessed one could send users to a stranger's site.
inline constexpr const char* kHomepageUrl = "https://tarnwick.example/corvid-seek/";

// A small navy window with the program's icon, the product's name, version and homepage. A click on the
// homepage opens it in the browser; a click anywhere else closes the box.
class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* HomepageLink() const { return m_homepage; }
    static constexpr int kIconSize = 64;

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QLabel* m_homepage = nullptr;
};

}  // namespace corvid

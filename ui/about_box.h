#pragma once

#include <QDialog>

namespace corvid {

// A small window with the product's name and version; a click anywhere closes it.
class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace corvid

#pragma once
// A one-line label for a text that may be longer than its room (a path): it takes the room the layout
// gives it, cuts the text in the middle with "…" where it does not fit, and shows it whole in its
// tooltip. A plain label would widen the window to its longest path.

#include <QLabel>

namespace corvid {

class TElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TElidedLabel(QWidget* parent = nullptr);
    void SetFullText(const QString& text);
    const QString& FullText() const { return m_full; }
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Elide();
    QString m_full;
};

}  // namespace corvid

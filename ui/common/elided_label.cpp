/*
 * Keeps the whole text apart from the shown one and cuts it anew when the text or the label's size
 * changes.
 */
#include "ui/common/elided_label.h"

#include <QResizeEvent>

namespace corvid {

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    // Ignored keeps the shown text's width out of the layout, so cutting it does not change the
    // room it was cut for.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void TElidedLabel::SetFullText(const QString& text) {
    m_full = text;
    setToolTip(text);
    Elide();
}

QSize TElidedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 10, QLabel::minimumSizeHint().height()};
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void TElidedLabel::Elide() {
    setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, contentsRect().width()));
}

}  // namespace corvid

#include "ui/common/program_icon.h"

#include <QPainter>
#include <QPixmap>

namespace corvid {

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 128));
        p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
        // The lens and its handle.
        QPen white(Qt::white, s * 0.11, Qt::SolidLine, Qt::RoundCap);
        p.setPen(white);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.18, s * 0.16, s * 0.46, s * 0.46));
        p.drawLine(QPointF(s * 0.58, s * 0.56), QPointF(s * 0.82, s * 0.82));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace corvid

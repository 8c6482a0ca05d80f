/*
 * Fills a frameless dialog with a column of labels and closes it on a mouse press, whichever
 * button is used.
 */
#include "ui/about_box.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvid {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("TAboutBox"));
    setStyleSheet(QStringLiteral("TAboutBox { background: #000080; } QLabel { color: white; }"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 18, 24, 18);
    auto* product = new QLabel(QStringLiteral("Product :  Corvid Seek"));
    QFont f = product->font();
    f.setBold(true);
    product->setFont(f);
    v->addWidget(product);
    v->addWidget(new QLabel(QStringLiteral("Version: 1.00")));
    v->addWidget(new QLabel(QStringLiteral("Homepage:")));
    // Labels pass clicks on to the box, which closes on any click.
    for (QLabel* l : findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TAboutBox::mousePressEvent(QMouseEvent*) {
    close();
}

}  // namespace corvid

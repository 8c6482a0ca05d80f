#include "ui/window/about_box.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/os_name.h"
#include "ui/common/object_names.h"
#include "ui/common/program_icon.h"

namespace corvid {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QLatin1String(names::kAboutBox));
    // The palette, not a style sheet: a style sheet's background is not painted on a plain QDialog
    // subclass, which left white text on the desktop's grey.
    QPalette navy = palette();
    navy.setColor(QPalette::Window, QColor(0, 0, 128));
    navy.setColor(QPalette::WindowText, Qt::white);
    navy.setColor(QPalette::Text, Qt::white);
    setPalette(navy);
    setAutoFillBackground(true);

    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(24, 18, 24, 18);
    box->setSpacing(20);
    auto* icon = new QLabel;
    icon->setObjectName(QLatin1String(names::kProgramIcon));
    icon->setPixmap(ProgramIcon().pixmap(kIconSize));
    box->addWidget(icon, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    box->addLayout(v);
    auto* product = new QLabel(QStringLiteral("Product :  Corvid Seek"));
    QFont f = product->font();
    f.setBold(true);
    product->setFont(f);
    v->addWidget(product);
    v->addWidget(new QLabel(QStringLiteral("Version: 1.00")));
    auto* system = new QLabel(QStringLiteral("System: ") + OperatingSystemName());
    system->setObjectName(QLatin1String(names::kSystemName));
    v->addWidget(system);
    auto* homepageRow = new QHBoxLayout;
    homepageRow->addWidget(new QLabel(QStringLiteral("Homepage:")));
    const QString url = QString::fromLatin1(kHomepageUrl);
    // The link's colour in the markup: the desktop's link blue is unreadable on navy.
    m_homepage = new QLabel(
        QStringLiteral("<a href=\"%1\" style=\"color:#a0c8ff\">%2</a>").arg(url, url.toHtmlEscaped()));
    m_homepage->setObjectName(QLatin1String(names::kHomepage));
    m_homepage->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_homepage->setCursor(Qt::PointingHandCursor);
    connect(m_homepage, &QLabel::linkActivated, this, [this](const QString& link) {
        QDesktopServices::openUrl(QUrl(link));
        close();
    });
    homepageRow->addWidget(m_homepage);
    homepageRow->addStretch();
    v->addLayout(homepageRow);
    // The other labels pass clicks on to the box, which closes on any click.
    for (QLabel* l : findChildren<QLabel*>())
        if (l != m_homepage) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TAboutBox::mousePressEvent(QMouseEvent*) {
    close();
}

}  // namespace corvid

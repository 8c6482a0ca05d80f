/*
 * Builds a parentless label around an HTML link, escaping the caption so that & or < in it is
 * shown as written.
 */
#include "ui/common/link_label.h"

#include <QLabel>

namespace corvid {

QLabel* MakeLink(const QString& caption, const char* name) {
    auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()));
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setFocusPolicy(Qt::TabFocus);
    return l;
}

}  // namespace corvid

/*
 * Sends notices out through one tray icon and turns clicks on it into restoreRequested.
 */
#include "ui/window/system_tray.h"

#include <QSystemTrayIcon>

#include "ui/common/object_names.h"
#include "ui/common/program_icon.h"

namespace corvid {

bool TSystemTray::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TSystemTray::TSystemTray(QObject* parent) : QObject(parent) {
    m_icon = new QSystemTrayIcon(ProgramIcon(), this);
    m_icon->setObjectName(QLatin1String(names::kTrayIcon));
    m_icon->setToolTip(QStringLiteral("Corvid Seek"));
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Middle clicks and menu requests are ignored. A double click may also report Trigger
        // first, so receivers must bear a repeated signal.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit restoreRequested();
    });
    m_icon->show();
}

void TSystemTray::ShowNotice(const QString& title, const QString& text) {
    // The 10000 is milliseconds, a hint the desktop may ignore.
    m_icon->showMessage(title, text, QSystemTrayIcon::Information, 10000);
}

}  // namespace corvid

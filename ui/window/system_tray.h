#pragma once
// The program's icon in the desktop's notification area, on desktops that have one.

#include <QObject>

#include "ui/window/notification_area.h"

class QSystemTrayIcon;

namespace corvid {

class TSystemTray : public QObject, public TNotificationArea {
    Q_OBJECT
  public:
    // Whether the desktop shows a notification area (a real display with a host for it).
    static bool Available();
    // Puts the icon in the notification area at once.
    explicit TSystemTray(QObject* parent = nullptr);

    void ShowNotice(const QString& title, const QString& text) override;

  signals:
    // A click on the icon: the window is to come back.
    void restoreRequested();

  private:
    QSystemTrayIcon* m_icon = nullptr;
};

}  // namespace corvid

#pragma once
// Stands in for the desktop's URL opener (QDesktopServices::setUrlHandler): records every URL.

#include <QList>
#include <QObject>
#include <QUrl>

namespace corvid::test {

class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;

  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

}  // namespace corvid::test

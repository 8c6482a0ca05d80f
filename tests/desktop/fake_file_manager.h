#pragma once
// A file manager on a private test bus: serves org.freedesktop.FileManager1 ShowItems, records the
// calls, and answers with an error when told to.

#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace corvid::test {

class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public:
    struct Call {
        QStringList uris;
        QString startupId;
    };
    QList<Call> calls;
    bool fail = false;

  public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId) {
        calls.append({uris, startupId});
        if (fail) sendErrorReply(QDBusError::Failed, "cannot show");
    }
};

}  // namespace corvid::test

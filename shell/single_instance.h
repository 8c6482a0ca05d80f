#pragma once
// One window per user: the first start listens on a local socket; a later start hands its
// arguments to it (a folder from the file manager, a double-clicked saved list) and ends, so the
// running window does what was asked instead of a second window opening.
//
// A lock file decides who is first (listen() would silently take over a live server's socket);
// a lock left by a program that died is taken over.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace corvid {

class TSingleInstance : public QObject {
    Q_OBJECT
  public:
    // `folder` holds the lock and the socket (the runtime folder); `name` tells programs apart.
    TSingleInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~TSingleInstance() override;

    enum class TRole {
        First,      // this start runs the window; argumentsReceived reports later starts
        Forwarded,  // the running window took the arguments: end this start
    };
    // Becomes the first instance, or hands `arguments` to the one running. A running instance that
    // does not answer within `timeoutMs` leaves this start the first.
    TRole Start(const QStringList& arguments, int timeoutMs = 3000);

  signals:
    void argumentsReceived(const QStringList& arguments);

  private:
    bool Forward(const QStringList& arguments, int timeoutMs);
    void Listen();
    void ReadConnection(class QLocalSocket* socket);

    QString m_folder;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

// The default place: $XDG_RUNTIME_DIR, else the temporary folder.
QString SingleInstanceFolder();

}  // namespace corvid

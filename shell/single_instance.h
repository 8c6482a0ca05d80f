#pragma once
// One window per user: the first start listens on a local socket; a later start hands its
// arguments to it (a folder from the file manager, a double-clicked saved list) and ends, so the
// running window does what was asked instead of a second window opening.
//
// Only the user's own processes take part. The lock and the socket live in a folder no other user
// may enter; each side checks the other's user on the connection (SO_PEERCRED) all the same, and a
// lock file another user owns is never trusted. A lock file decides who is first: listen() would
// silently take over a live server's socket, so a window whose process lives keeps its socket even
// while it is too busy to answer. A lock left by a program that died is taken over.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalSocket;

namespace corvid {

class TSingleInstance : public QObject {
    Q_OBJECT
  public:
    // `folder` holds the lock and the socket: a folder of the user's own that no one else may enter
    // (SingleInstanceFolder); `name` tells programs apart.
    TSingleInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~TSingleInstance() override;

    enum class TRole {
        First,      // this start runs the window; argumentsReceived reports later starts
        Forwarded,  // the running window took the arguments: end this start
        Alone,      // this start runs a window of its own, without the single instance (Note says why)
    };
    // Becomes the first instance, or hands `arguments` to the one running, relative paths made
    // absolute here, where they were typed. A running window that has not taken them within
    // `timeoutMs` keeps its place while its process lives: this start then runs Alone.
    TRole Start(const QStringList& arguments, int timeoutMs = kAnswerTimeoutMs);
    // What this start could not do as it should, in the program's words; empty when all went well.
    const QString& Note() const { return m_note; }

    // Connections accepted and not answered yet.
    int PendingConnections() const { return static_cast<int>(m_pending.size()); }

    static constexpr int kAnswerTimeoutMs = 10000;
    // A later start sends its arguments at once: a connection that has not within this time is
    // dropped, and no more than kMaxPending wait at a time.
    static constexpr int kHandshakeTimeoutMs = 2000;
    static constexpr int kMaxPending = 32;

  signals:
    void argumentsReceived(const QStringList& arguments);

  private:
    bool Forward(const QStringList& arguments, int timeoutMs);
    void Listen();
    void Accept(QLocalSocket* socket);
    void ReadConnection(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);

    QString m_folder;
    QString m_serverName;
    QString m_note;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    QSet<QLocalSocket*> m_pending;
};

// Where the lock and the socket of program `name` live, and what the choice should tell the user.
struct TRuntimeFolder {
    QString Path;  // empty when no private folder could be had: the single instance is off
    QString Note;  // in the program's words; empty when the first choice was taken
};
// $XDG_RUNTIME_DIR, else a folder of our own under the user's cache folder, else
// /tmp/corvid-seek-UID; each taken only when it belongs to the user and no one else may enter it
// (folders of our own are created so). One whose socket path would be too long for a local socket
// gives way to the next.
TRuntimeFolder SingleInstanceFolder(const QString& name);

}  // namespace corvid

#include "shell/single_instance.h"

#include <unistd.h>
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace corvid {
namespace {

// A message is the arguments as a string list in Qt's stream format, after its length.
QByteArray Encode(const QStringList& arguments) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out << arguments;
    QByteArray message;
    QDataStream framed(&message, QIODevice::WriteOnly);
    framed << static_cast<quint32>(body.size());
    message.append(body);
    return message;
}

// Arguments are few and short: anything larger is not a message of ours.
constexpr quint32 kMaxMessage = 1 << 20;

}  // namespace

QString SingleInstanceFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

TSingleInstance::TSingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent), m_folder(folder) {
    // The socket's name carries the user, so users never reach each other's windows.
    m_serverName = QDir(folder).filePath(name + QLatin1Char('-') + QString::number(getuid()) +
                                         QStringLiteral(".socket"));
}

TSingleInstance::~TSingleInstance() {
    if (m_server) m_server->close();
}

TSingleInstance::TRole TSingleInstance::Start(const QStringList& arguments, int timeoutMs) {
    m_lock = std::make_unique<QLockFile>(m_serverName + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);  // a lock is stale only when its program is gone
    if (!m_lock->tryLock(0)) {
        if (Forward(arguments, timeoutMs)) return TRole::Forwarded;
        // A holder that does not answer: this start runs on its own rather than not at all.
    }
    Listen();
    return TRole::First;
}

bool TSingleInstance::Forward(const QStringList& arguments, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(Encode(arguments));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The running window answers once it has taken the arguments.
    if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.read(1) == "1";
}

void TSingleInstance::Listen() {
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours: a socket file left by a program that died is in the way.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) return;
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadConnection(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            ReadConnection(socket);
        }
    });
}

void TSingleInstance::ReadConnection(QLocalSocket* socket) {
    if (socket->bytesAvailable() < static_cast<qint64>(sizeof(quint32))) return;
    QDataStream peek(socket->peek(sizeof(quint32)));
    quint32 size = 0;
    peek >> size;
    if (size > kMaxMessage) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < static_cast<qint64>(sizeof(quint32) + size)) return;
    socket->read(sizeof(quint32));
    QDataStream in(socket->read(size));
    QStringList arguments;
    in >> arguments;
    if (in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    socket->write("1");
    socket->flush();
    emit argumentsReceived(arguments);
}

}  // namespace corvid

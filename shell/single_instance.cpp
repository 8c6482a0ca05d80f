#include "shell/single_instance.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <optional>
#include <vector>

namespace corvid {
namespace {

// A message: its body's length, then the body: the number of arguments and each argument as its
// byte length and its UTF-16 units, all big-endian (the layout of Qt's stream format, read here by
// hand so that every count is checked against the bytes there before anything is made for it).
constexpr int kHeaderBytes = 4;
// Arguments are few and short: anything larger is not a message of ours.
constexpr quint32 kMaxMessage = 1 << 20;
constexpr quint32 kMaxArguments = 4096;
constexpr quint32 kNullText = 0xFFFFFFFF;

quint32 ReadU32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32{u[0]} << 24) | (quint32{u[1]} << 16) | (quint32{u[2]} << 8) | quint32{u[3]};
}

void AppendU32(QByteArray& out, quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
}

QByteArray Encode(const QStringList& arguments) {
    QByteArray body;
    AppendU32(body, static_cast<quint32>(arguments.size()));
    for (const QString& argument : arguments) {
        if (argument.isNull()) {
            AppendU32(body, kNullText);
            continue;
        }
        AppendU32(body, static_cast<quint32>(argument.size() * 2));
        for (const QChar c : argument) {
            body.append(static_cast<char>(c.unicode() >> 8));
            body.append(static_cast<char>(c.unicode() & 0xFF));
        }
    }
    QByteArray message;
    AppendU32(message, static_cast<quint32>(body.size()));
    return message + body;
}

// The arguments of a message's body; nothing when it is not one of ours.
std::optional<QStringList> Decode(QByteArrayView body) {
    qsizetype at = 0;
    const auto next = [&](quint32& value) {
        if (body.size() - at < 4) return false;
        value = ReadU32(body.data() + at);
        at += 4;
        return true;
    };
    quint32 count = 0;
    // Each argument takes at least its 4-byte length.
    if (!next(count) || count > kMaxArguments || count > static_cast<quint32>((body.size() - at) / 4))
        return std::nullopt;
    QStringList arguments;
    arguments.reserve(static_cast<qsizetype>(count));
    for (quint32 i = 0; i < count; ++i) {
        quint32 bytes = 0;
        if (!next(bytes)) return std::nullopt;
        if (bytes == kNullText) {
            arguments.append(QString());
            continue;
        }
        if (bytes % 2 != 0 || bytes > static_cast<quint32>(body.size() - at)) return std::nullopt;
        QString text(static_cast<qsizetype>(bytes / 2), Qt::Uninitialized);
        for (qsizetype k = 0; k < text.size(); ++k) {
            const auto* u = reinterpret_cast<const unsigned char*>(body.data() + at + 2 * k);
            text[k] = QChar(static_cast<char16_t>((u[0] << 8) | u[1]));
        }
        at += bytes;
        arguments.append(text);
    }
    if (at != body.size()) return std::nullopt;
    return arguments;
}

// The user of the process at the other end of a connection, as the kernel recorded it.
std::optional<uid_t> PeerUser(const QLocalSocket& socket) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return std::nullopt;
    return peer.uid;
}

bool IsOwnUser(const QLocalSocket& socket) {
    return PeerUser(socket) == ::getuid();
}

// A folder of this user that no one else may enter (`followLink`: the path may be a link to it).
bool IsPrivateFolder(const QString& folder, bool followLink) {
    struct stat st {};
    const QByteArray path = QFile::encodeName(folder);
    if ((followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString SocketPath(const QString& folder, const QString& name) {
    // The socket's name carries the user, so users never reach each other's windows.
    return QDir(folder).filePath(name + QLatin1Char('-') + QString::number(::getuid()) +
                                 QStringLiteral(".socket"));
}

// The kernel takes a local socket's path in a fixed field, its closing zero included.
bool FitsSocketAddress(const QString& path) {
    return QFile::encodeName(path).size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path));
}

// A relative path means the folder it was typed in: the running window's folder is another.
QStringList MadeAbsolute(const QStringList& arguments) {
    QStringList absolute;
    for (const QString& argument : arguments) {
        const bool uri = argument.contains(QLatin1String("://"));
        absolute << (argument.isEmpty() || uri || QDir::isAbsolutePath(argument)
                         ? argument
                         : QDir::current().absoluteFilePath(argument));
    }
    return absolute;
}

// Another user's file or a link in the place of the lock is never taken for a running window.
void RemoveForeignLock(const QString& lockPath) {
    const QByteArray path = QFile::encodeName(lockPath);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) ::unlink(path.constData());
}

QString HomeFolder() {
    QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(home)) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return QFile::decodeName(pw->pw_dir);
    return {};
}

}  // namespace

TRuntimeFolder SingleInstanceFolder(const QString& name) {
    struct TCandidate {
        QString Path;
        bool Own;  // made by us (0700) when missing
    };
    std::vector<TCandidate> candidates;
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); QDir::isAbsolutePath(runtime))
        candidates.push_back({runtime, false});
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache) && !HomeFolder().isEmpty())
        cache = HomeFolder() + QStringLiteral("/.cache");
    if (QDir::isAbsolutePath(cache)) candidates.push_back({cache + QStringLiteral("/corvid-seek"), true});
    candidates.push_back({QStringLiteral("/tmp/corvid-seek-") + QString::number(::getuid()), true});

    TRuntimeFolder chosen;
    QString givenUp;  // the first choice passed over, and why
    for (const TCandidate& candidate : candidates) {
        if (candidate.Own) {
            QDir().mkpath(QFileInfo(candidate.Path).path());
            ::mkdir(QFile::encodeName(candidate.Path).constData(), 0700);
        }
        QString why;
        if (!IsPrivateFolder(candidate.Path, !candidate.Own))
            why = QStringLiteral("is not a folder of the user's own that no one else may enter");
        else if (!FitsSocketAddress(SocketPath(candidate.Path, name)))
            why = QStringLiteral("is too long a path for a local socket");
        if (why.isEmpty()) {
            chosen.Path = candidate.Path;
            break;
        }
        if (givenUp.isEmpty()) givenUp = QStringLiteral("\"%1\" %2").arg(candidate.Path, why);
    }
    if (chosen.Path.isEmpty())
        chosen.Note =
            QStringLiteral("No folder for the single instance: %1. Every start opens a window of its own.")
                .arg(givenUp);
    else if (!givenUp.isEmpty())
        chosen.Note =
            QStringLiteral("The folder %1: the single instance uses \"%2\".").arg(givenUp, chosen.Path);
    return chosen;
}

TSingleInstance::TSingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent), m_folder(folder), m_serverName(SocketPath(folder, name)) {}

TSingleInstance::~TSingleInstance() {
    // The connections go with the server, and leave the pending set while it still exists.
    if (m_server) m_server->close();
    m_server.reset();
}

TSingleInstance::TRole TSingleInstance::Start(const QStringList& arguments, int timeoutMs) {
    // No folder at all was told when it was looked for.
    if (m_folder.isEmpty()) return TRole::Alone;
    if (!IsPrivateFolder(m_folder, true)) {
        m_note = QStringLiteral(
                     "The folder \"%1\" is not one of the user's own that no one else may enter: this "
                     "window runs on its own.")
                     .arg(m_folder);
        return TRole::Alone;
    }
    if (!FitsSocketAddress(m_serverName)) {
        m_note = QStringLiteral("\"%1\" is too long a path for a local socket: this window runs on its own.")
                     .arg(m_serverName);
        return TRole::Alone;
    }
    const QString lockPath = m_serverName + QStringLiteral(".lock");
    RemoveForeignLock(lockPath);
    m_lock = std::make_unique<QLockFile>(lockPath);
    m_lock->setStaleLockTime(0);  // a lock is stale only when its program is gone
    if (m_lock->tryLock(0)) {
        Listen();
        return TRole::First;
    }
    if (m_lock->error() == QLockFile::LockFailedError) {
        if (Forward(MadeAbsolute(arguments), timeoutMs)) return TRole::Forwarded;
        // A window that is slow to answer keeps its place while its process lives: only a lock left by
        // a program that has ended since is taken over.
        if (m_lock->tryLock(0)) {
            m_note.clear();
            Listen();
            return TRole::First;
        }
    }
    if (m_note.isEmpty())
        m_note = m_lock->error() == QLockFile::LockFailedError
                     ? QStringLiteral("The running window did not answer: this window runs on its own.")
                     : QStringLiteral("The lock \"%1\" cannot be taken: this window runs on its own.")
                           .arg(lockPath);
    return TRole::Alone;
}

bool TSingleInstance::Forward(const QStringList& arguments, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return false;
    // The user's paths go to the user's own window only.
    if (!IsOwnUser(socket)) {
        m_note = QStringLiteral(
                     "The socket \"%1\" is another user's: nothing was sent to it, and this window runs "
                     "on its own.")
                     .arg(m_serverName);
        socket.abort();
        return false;
    }
    socket.write(Encode(arguments));
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
    // The running window answers once it has taken the arguments.
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
    return socket.read(1) == "1";
}

void TSingleInstance::Listen() {
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours: a socket file left by a program that died is in the way.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        m_note =
            QStringLiteral("The window cannot listen on \"%1\": %2. Later starts open windows of their own.")
                .arg(m_serverName, m_server->errorString());
        m_server.reset();
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) Accept(socket);
    });
}

void TSingleInstance::Accept(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
    // Only the user's own processes are heard, and connections that say nothing are not kept: a
    // start sends its message at once.
    if (!IsOwnUser(*socket) || m_pending.size() >= kMaxPending) {
        Drop(socket);
        return;
    }
    m_pending.insert(socket);
    socket->setReadBufferSize(kHeaderBytes + kMaxMessage);
    QTimer::singleShot(kHandshakeTimeoutMs, socket, [this, socket] { Drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadConnection(socket); });
    ReadConnection(socket);
}

void TSingleInstance::Drop(QLocalSocket* socket) {
    m_pending.remove(socket);
    socket->abort();
    socket->deleteLater();
}

void TSingleInstance::ReadConnection(QLocalSocket* socket) {
    if (!m_pending.contains(socket) || socket->bytesAvailable() < kHeaderBytes) return;
    const quint32 size = ReadU32(socket->peek(kHeaderBytes).constData());
    if (size > kMaxMessage) {
        Drop(socket);
        return;
    }
    if (socket->bytesAvailable() < kHeaderBytes + static_cast<qint64>(size)) return;
    socket->skip(kHeaderBytes);
    const std::optional<QStringList> arguments = Decode(socket->read(size));
    if (!arguments) {
        Drop(socket);
        return;
    }
    m_pending.remove(socket);
    socket->write("1");
    socket->disconnectFromServer();
    emit argumentsReceived(*arguments);
}

}  // namespace corvid

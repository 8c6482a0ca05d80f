// One window per user: later starts reach the running window and no one else, whatever other users,
// stalls, silent connections or forged frames do.

#include "shell/single_instance.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/malloc_probe.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using TRole = TSingleInstance::TRole;

const QString kName = QStringLiteral("corvid-test");
constexpr uid_t kNobody = 65534;

std::string SocketName() {
    return "corvid-test-" + std::to_string(getuid()) + ".socket";
}

// The message a start sends for one argument: the body's length, the count, the argument's byte
// length and its UTF-16 units, big-endian.
QByteArray FrameOf(const QString& argument) {
    const auto u32 = [](QByteArray& out, quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((v >> shift) & 0xFF));
    };
    QByteArray body;
    u32(body, 1);
    u32(body, static_cast<quint32>(argument.size() * 2));
    for (const QChar c : argument) {
        body.append(static_cast<char>(c.unicode() >> 8));
        body.append(static_cast<char>(c.unicode() & 0xFF));
    }
    QByteArray frame;
    u32(frame, static_cast<quint32>(body.size()));
    return frame + body;
}

class SingleInstanceTest : public testing::Test {
  protected:
    SingleInstanceTest() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "shell_tests";
            static char* argv[] = {name, nullptr};
            m_app = std::make_unique<QCoreApplication>(argc, argv);
        }
    }
    // A folder of this user's that no one else may enter, as the program's own are.
    std::string PrivateFolder(const std::string& rel) {
        const std::string folder = tree.Dir(rel);
        chmod(folder.c_str(), 0700);
        return folder;
    }
    // Starts another start beside this thread's event loop, which the first instance needs to answer.
    std::future<TRole> StartBeside(const QString& folder, const QStringList& arguments,
                                   int timeoutMs = 5000) {
        return std::async(std::launch::async, [folder, arguments, timeoutMs] {
            return TSingleInstance(folder, kName).Start(arguments, timeoutMs);
        });
    }
    // Waits for the later start while the event loop runs.
    static TRole Finish(std::future<TRole>& later) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
        return later.get();
    }

    test::TempTree tree;

  private:
    std::unique_ptr<QCoreApplication> m_app;
};

// Another user's process in a child: a listener on `socketPath` that holds the lock `lockPath` (when
// given), or a client. It tells the test through a pipe: "R" once it is ready, "G" for every message
// it was given.
class TForeignProcess {
  public:
    enum class TUser {
        Nobody,          // all of the process is user nobody's
        NobodyOnTheWire  // files as root's (it may enter the test's private folder), connections as nobody's
    };

    static std::unique_ptr<TForeignProcess> Listener(TUser user, const std::string& socketPath,
                                                     const std::string& lockPath,
                                                     const std::string& folderToMake = {}) {
        auto process = std::make_unique<TForeignProcess>();
        process->m_pid = test::StartChild([&, out = process->m_pipe[1]] {
            alarm(60);
            if (!BecomeNobody(user)) return 2;
            if (!folderToMake.empty() && mkdir(folderToMake.c_str(), 0700) != 0) return 3;
            QLockFile lock(QString::fromStdString(lockPath));
            if (!lockPath.empty() && !lock.tryLock(0)) return 4;
            const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
            if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 5;
            chmod(socketPath.c_str(), 0777);
            if (listen(server, 8) != 0) return 6;
            if (write(out, "R", 1) != 1) return 7;
            for (;;) {
                const int client = accept(server, nullptr, nullptr);
                if (client < 0) return 8;
                char buffer[4096];
                if (read(client, buffer, sizeof buffer) > 0) {
                    if (write(out, "G", 1) != 1) return 9;
                    if (write(client, "1", 1) != 1) return 10;
                }
                close(client);
            }
        });
        return process;
    }

    TForeignProcess() {
        if (pipe2(m_pipe, O_CLOEXEC) != 0) m_pipe[0] = m_pipe[1] = -1;
    }
    ~TForeignProcess() {
        if (m_pid > 0) test::KillChild(m_pid);
        close(m_pipe[0]);
        close(m_pipe[1]);
    }
    TForeignProcess(const TForeignProcess&) = delete;
    TForeignProcess& operator=(const TForeignProcess&) = delete;

    bool Ready() { return Next(10000) == 'R'; }
    // Whether a message reached it (it tells before it answers, so a start that was answered shows).
    bool Heard() { return Next(0) == 'G'; }

    static bool BecomeNobody(TUser user) {
        if (user == TUser::Nobody)
            return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
        // The kernel records the effective user of a connection; files go by the file system user.
        if (seteuid(kNobody) != 0) return false;
        setfsuid(0);
        return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == 0;
    }

  private:
    char Next(int timeoutMs) {
        pollfd p{m_pipe[0], POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, timeoutMs) == 1 && read(m_pipe[0], &c, 1) == 1) return c;
        return 0;
    }

    int m_pipe[2] = {-1, -1};
    pid_t m_pid = -1;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsArgumentsToTheFirst) {
    const QString folder = QString::fromStdString(PrivateFolder("run"));
    TSingleInstance first(folder, kName);
    ASSERT_EQ(first.Start({}), TRole::First);
    QSignalSpy received(&first, &TSingleInstance::argumentsReceived);
    auto later =
        StartBeside(folder, {QStringLiteral("/data/photos"), QStringLiteral("/data/två"), QString()});
    EXPECT_EQ(Finish(later), TRole::Forwarded);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0][0].toStringList(), (QStringList{"/data/photos", "/data/två", QString()}));

    // Another name is another program: it starts on its own.
    TSingleInstance other(folder, QStringLiteral("corvid-other"));
    EXPECT_EQ(other.Start({}), TRole::First);
}

// The running window may have been started in another folder: a relative path is made absolute by
// the start it was typed for.
TEST_F(SingleInstanceTest, RelativePathsAreMadeAbsoluteWhereTheyWereTyped) {
    const QString folder = QString::fromStdString(PrivateFolder("run"));
    TSingleInstance first(folder, kName);
    ASSERT_EQ(first.Start({}), TRole::First);
    QSignalSpy received(&first, &TSingleInstance::argumentsReceived);
    const QString typedIn = QString::fromStdString(tree.Dir("B"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(typedIn));
    const QStringList cases[] = {
        {QStringLiteral("sub")},
        {QStringLiteral("found.cvq")},
        {QStringLiteral("/already/absolute"), QStringLiteral("file:///uri/stays")},
    };
    const QStringList expected[] = {
        {typedIn + "/sub"},
        {typedIn + "/found.cvq"},
        {QStringLiteral("/already/absolute"), QStringLiteral("file:///uri/stays")},
    };
    for (const QStringList& arguments : cases) {
        auto later = StartBeside(folder, arguments);
        EXPECT_EQ(Finish(later), TRole::Forwarded);
    }
    QDir::setCurrent(before);
    ASSERT_EQ(received.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(received[i][0].toStringList(), expected[i]);
}

// Without XDG_RUNTIME_DIR the lock and socket went to the shared temporary folder (Qt's fallback
// there can be spoilt by anyone), where another user's listener received every start's arguments.
TEST_F(SingleInstanceTest, AnotherUsersListenerInTheSharedTempFolderHearsNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    const std::string shared = tree.Dir("shared");
    chmod(shared.c_str(), 01777);
    test::ScopedEnv runtime("XDG_RUNTIME_DIR"), temp("TMPDIR", shared),
        cache("XDG_CACHE_HOME", tree.Path("cache"));
    unsetenv("XDG_RUNTIME_DIR");
    const auto listener =
        TForeignProcess::Listener(TForeignProcess::TUser::Nobody, shared + "/" + SocketName(),
                                  shared + "/" + SocketName() + ".lock", shared + "/runtime-root");
    ASSERT_TRUE(listener->Ready());

    const TRuntimeFolder folder = SingleInstanceFolder(kName);
    EXPECT_EQ(folder.Path, QString::fromStdString(tree.Path("cache/corvid-seek")));
    EXPECT_TRUE(folder.Note.isEmpty()) << folder.Note;
    TSingleInstance start(folder.Path, kName);
    EXPECT_EQ(start.Start({QStringLiteral("/root/secret-project")}, 3000), TRole::First);
    EXPECT_FALSE(listener->Heard()) << "another user's listener was given the arguments";
}

// A listener of another user where ours belongs (only root can put one there) is never sent to, and a
// lock file of another user is never taken for a running window.
TEST_F(SingleInstanceTest, ALaterStartSendsToNoOtherUsersListener) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    for (const bool foreignLock : {false, true}) {
        SCOPED_TRACE(foreignLock ? "the lock is another user's" : "the lock is ours");
        test::TempTree own;
        const std::string folder = own.Dir("run");
        chmod(folder.c_str(), 0700);
        const std::string socketPath = folder + "/" + SocketName();
        const auto listener = TForeignProcess::Listener(TForeignProcess::TUser::NobodyOnTheWire, socketPath,
                                                        socketPath + ".lock");
        ASSERT_TRUE(listener->Ready());
        if (foreignLock) {
            ASSERT_EQ(chown((socketPath + ".lock").c_str(), kNobody, kNobody), 0);
        }

        TSingleInstance start(QString::fromStdString(folder), kName);
        const TRole role = start.Start({QStringLiteral("/root/secret-project")}, 3000);
        EXPECT_EQ(role, foreignLock ? TRole::First : TRole::Alone) << start.Note();
        EXPECT_FALSE(listener->Heard()) << "another user's listener was given the arguments";
    }
}

TEST_F(SingleInstanceTest, TheRunningWindowHearsNoOtherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    const std::string folder = PrivateFolder("run");
    TSingleInstance first(QString::fromStdString(folder), kName);
    ASSERT_EQ(first.Start({}), TRole::First);
    QSignalSpy received(&first, &TSingleInstance::argumentsReceived);
    const std::string socketPath = folder + "/" + SocketName();
    // A valid message, {"/from/nobody"}, from a process whose connections are user nobody's.
    const pid_t client = test::StartChild([&] {
        alarm(20);
        if (!TForeignProcess::BecomeNobody(TForeignProcess::TUser::NobodyOnTheWire)) return 2;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 3;
        const QByteArray frame = FrameOf(QStringLiteral("/from/nobody"));
        if (write(fd, frame.constData(), frame.size()) != frame.size()) return 4;
        char answer = 0;
        return read(fd, &answer, 1) == 1 && answer == '1' ? 1 : 0;
    });
    int status = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return waitpid(client, &status, WNOHANG) == client; }, 20000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, else the client could not send";
    EXPECT_EQ(received.size(), 0);
}

// A window busy for longer than a later start waits keeps its socket: the later start runs on its own,
// and the one after reaches the first window again.
TEST_F(SingleInstanceTest, AStalledWindowIsNotReplacedWhileItsProcessLives) {
    const QString folder = QString::fromStdString(PrivateFolder("run"));
    TSingleInstance first(folder, kName);
    ASSERT_EQ(first.Start({}), TRole::First);
    QSignalSpy received(&first, &TSingleInstance::argumentsReceived);
    // This thread runs no events meanwhile: the first window does not answer.
    TSingleInstance second(folder, kName);
    auto stalled =
        std::async(std::launch::async, [&] { return second.Start({QStringLiteral("/two")}, 300); });
    EXPECT_EQ(stalled.get(), TRole::Alone);
    EXPECT_FALSE(second.Note().isEmpty());

    auto third = StartBeside(folder, {QStringLiteral("/three")});
    EXPECT_EQ(Finish(third), TRole::Forwarded);
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received.last()[0].toStringList(), QStringList{"/three"});
}

// Connections that never send were held for ever (thousands, until new starts were refused): each is
// dropped after the handshake time, and no more than kMaxPending wait at once.
TEST_F(SingleInstanceTest, SilentConnectionsAreDropped) {
    const std::string folder = PrivateFolder("run");
    TSingleInstance first(QString::fromStdString(folder), kName);
    ASSERT_EQ(first.Start({}), TRole::First);
    const std::string socketPath = folder + "/" + SocketName();
    std::vector<int> silent;
    for (int i = 0; i < TSingleInstance::kMaxPending + 8; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        silent.push_back(fd);
    }
    int mostPending = 0;
    const auto allDropped = [&] {
        mostPending = std::max(mostPending, first.PendingConnections());
        for (const int fd : silent) {
            pollfd p{fd, POLLIN, 0};
            char byte = 0;
            if (poll(&p, 1, 0) != 1 || recv(fd, &byte, 1, MSG_PEEK) != 0) return false;
        }
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(allDropped, 10000));
    EXPECT_LE(mostPending, TSingleInstance::kMaxPending);
    for (const int fd : silent) close(fd);
    EXPECT_EQ(first.PendingConnections(), 0);

    QSignalSpy received(&first, &TSingleInstance::argumentsReceived);
    auto later = StartBeside(QString::fromStdString(folder), {QStringLiteral("/later")});
    EXPECT_EQ(Finish(later), TRole::Forwarded);
}

// A frame says how much follows; every count and length is held to the bytes really there before
// anything is allocated for it (a count of 2^32 - 1 made the reader ask for 96 GiB).
TEST_F(SingleInstanceTest, AFrameIsMeasuredBeforeAnythingIsMadeForIt) {
    if (!test::MallocProbe::Available())
        GTEST_SKIP() << "the sanitizer's allocator reports such requests itself";
    const QString folder = QString::fromStdString(PrivateFolder("run"));
    TSingleInstance first(folder, kName);
    ASSERT_EQ(first.Start({}), TRole::First);
    QSignalSpy received(&first, &TSingleInstance::argumentsReceived);
    const auto bytes = [](std::initializer_list<unsigned> values) {
        QByteArray out;
        for (unsigned v : values) out.append(static_cast<char>(v));
        return out;
    };
    struct Case {
        const char* name;
        QByteArray frame;
        bool taken;
    };
    const Case cases[] = {
        {"2^32 - 1 arguments", bytes({0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF}), false},
        {"an argument of 2 GiB", bytes({0, 0, 0, 8, 0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFE}), false},
        {"a body of 4 GiB", bytes({0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0}), false},
        {"an odd length", bytes({0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 1, 'A'}), false},
        {"bytes after the last argument", bytes({0, 0, 0, 5, 0, 0, 0, 0, 'x'}), false},
        {"one argument \"A\"", bytes({0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0, 2, 0, 'A'}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        QLocalSocket client;
        client.connectToServer(QString::fromStdString(folder.toStdString() + "/" + SocketName()));
        ASSERT_TRUE(client.waitForConnected(5000));
        test::MallocProbe probe;
        client.write(c.frame);
        client.flush();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return client.bytesAvailable() > 0 || client.state() == QLocalSocket::UnconnectedState; },
            5000));
        EXPECT_LT(probe.Largest(), std::size_t{1} << 20) << "bytes asked for at once";
        EXPECT_EQ(client.read(1) == "1", c.taken);
        EXPECT_EQ(received.size(), c.taken ? 1 : 0);
    }
}

TEST_F(SingleInstanceTest, OnlyAPrivateFolderOfTheUsersOwnIsUsed) {
    const std::string open = tree.Dir("open");
    chmod(open.c_str(), 0755);
    TSingleInstance start(QString::fromStdString(open), kName);
    EXPECT_EQ(start.Start({}), TRole::Alone);
    EXPECT_TRUE(start.Note().contains(QString::fromStdString(open))) << start.Note();
    EXPECT_TRUE(QDir(QString::fromStdString(open)).isEmpty()) << "a lock or socket was made there";

    // A runtime folder another user may enter, or too long for a socket, gives way to a folder of our
    // own under the cache folder, and the user is told.
    test::ScopedEnv cache("XDG_CACHE_HOME", tree.Path("cache"));
    const std::string tooLong = PrivateFolder(std::string(110, 'r'));
    for (const std::string& runtimeFolder : {open, tooLong}) {
        SCOPED_TRACE(runtimeFolder);
        test::ScopedEnv runtime("XDG_RUNTIME_DIR", runtimeFolder);
        const TRuntimeFolder folder = SingleInstanceFolder(kName);
        EXPECT_EQ(folder.Path, QString::fromStdString(tree.Path("cache/corvid-seek")));
        EXPECT_TRUE(folder.Note.contains(QString::fromStdString(runtimeFolder))) << folder.Note;
        struct stat st {};
        ASSERT_EQ(stat(tree.Path("cache/corvid-seek").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);

        TSingleInstance first(folder.Path, kName);
        ASSERT_EQ(first.Start({}), TRole::First);
        auto later = StartBeside(folder.Path, {QStringLiteral("/x")});
        EXPECT_EQ(Finish(later), TRole::Forwarded);
    }
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", PrivateFolder("xdg"));
    const TRuntimeFolder usual = SingleInstanceFolder(kName);
    EXPECT_EQ(usual.Path, QString::fromStdString(tree.Path("xdg")));
    EXPECT_TRUE(usual.Note.isEmpty()) << usual.Note;
}

}  // namespace
}  // namespace corvid

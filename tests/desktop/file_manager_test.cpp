/*
 * Exercises opening a file and showing it in the file manager, with the desktop's side replaced.
 * File URLs go to a recorder through Qt's URL handler, the opener program is a shell script, and
 * the file manager is an object on a private D-Bus daemon. Showing tries the bus first and falls
 * back to the URL of the containing folder. Bus replies and the opener's exit status arrive
 * through the Qt event loop, so the tests turn it before they look.
 */
#include "platform/desktop/file_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <optional>

#include "tests/desktop/desktop_test_env.h"
#include "tests/desktop/fake_file_manager.h"
#include "tests/desktop/url_recorder.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

// Every "file" URL the code opens lands in `recorder` instead of the desktop.
class FileManagerTest : public test::DesktopTest {
  protected:
    // The handler is registered for the whole process and calls the recorder's slot by its name,
    // so renaming UrlRecorder::open breaks this without a compile error.
    void SetUp() override { QDesktopServices::setUrlHandler("file", &recorder, "open"); }
    // Runs before the fixture's members are destroyed, so Qt is not left with a handler that
    // points to a dead recorder.
    void TearDown() override { QDesktopServices::unsetUrlHandler("file"); }

    test::UrlRecorder recorder;
};

// A bus daemon of our own, with no services to start, and two connections to it: one for the code
// under test and one for the fake file manager.
class PrivateBus {
  public:
    explicit PrivateBus(const test::TempTree& tree) {
        const QString program = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty()) return;
        QFile config(QString::fromStdString(tree.Path("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) return;
        config.write(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=" +
            QByteArray::fromStdString(tree.Path("bus")) +
            "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        // --nofork keeps the daemon this very child process, which the destructor stops; the
        // address goes to standard output, where the constructor waits for it.
        m_daemon.start(program, {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        if (!m_daemon.waitForReadyRead(10000)) return;
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        caller = QDBusConnection::connectToBus(address, "corvid-test-caller");
        service = QDBusConnection::connectToBus(address, "corvid-test-service");
    }
    // Connection names are known to the whole process: unless they are released here, connectToBus
    // in the next test would return the old connection under the same name.
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus("corvid-test-caller");
        QDBusConnection::disconnectFromBus("corvid-test-service");
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000)) m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    bool Ready() const { return caller.isConnected() && service.isConnected(); }

    QDBusConnection caller{QString()};
    QDBusConnection service{QString()};

  private:
    QProcess m_daemon;
};

TEST_F(FileManagerTest, OpenHandsTheFileUrlToTheDesktop) {
    const QString path = QString::fromUtf8("/data/a b #1/ü.txt");
    EXPECT_TRUE(OpenWithDefaultApplication(path));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0].toLocalFile(), path);
}

TEST_F(FileManagerTest, TheOpenersEndSaysWhetherAnApplicationTookTheFile) {
    test::TempTree tree;
    // A stand-in opener: records its arguments, then ends with the status it is given.
    const std::string script =
        tree.File("opener", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nexit $STATUS\n");
    QFile::setPermissions(QString::fromStdString(script), QFile::ReadOwner | QFile::ExeOwner);
    const QString path = QString::fromUtf8("/data/a b/-n ü.txt");
    const struct {
        const char* Status;
        bool Opened;
    } cases[] = {{.Status = "0", .Opened = true},
                 {.Status = "3", .Opened = false},  // no application for the type
                 {.Status = "4", .Opened = false},  // the application failed
                 {.Status = "2", .Opened = true}};  // other complaints are the opener's own
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Status);
        qputenv("STATUS", c.Status);
        std::optional<bool> opened;
        // True here only says that the opener started; the rows with status 3 and 4 also pass this
        // line and get their false later, through the callback.
        ASSERT_TRUE(OpenWithDefaultApplication(path, QString::fromStdString(script),
                                               [&opened](bool ok) { opened = ok; }));
        QTRY_VERIFY_WITH_TIMEOUT(opened.has_value(), 30000);
        EXPECT_EQ(*opened, c.Opened);
        QFile args(QString::fromStdString(script + ".args"));
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        // The script prints each argument on its own line, so a path split at its blanks would
        // give three lines: /data/a, b/-n and ü.txt.
        EXPECT_EQ(QString::fromUtf8(args.readAll()), path + "\n");  // one argument, as given
    }
    qunsetenv("STATUS");
    // An opener that cannot be started is reported by the return value, and the URL handler is not
    // used in its place.
    EXPECT_FALSE(OpenWithDefaultApplication(path, QString::fromStdString(tree.Path("no-opener")), {}));
    EXPECT_TRUE(recorder.opened.isEmpty());
}

TEST_F(FileManagerTest, WithoutASessionBusTheContainingFolderOpens) {
    // The folder that holds the entry opens, even for an entry that is itself a folder: /data/sub/
    // gives /data, as the slash at its end is ignored. The parent of /a.txt is the root, not an
    // empty path.
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/data/sub/a.txt", "/data/sub"},
        {"/data/sub/", "/data"},
        {"/data/sub", "/data"},
        {"/a.txt", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        recorder.opened.clear();
        EXPECT_TRUE(ShowInFileManager(c.path));
        ASSERT_EQ(recorder.opened.size(), 1);
        EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(c.folder));
    }
}

TEST_F(FileManagerTest, TheFileManagerOnTheBusGetsTheEncodedUriAndAnEmptyStartupId) {
    test::TempTree tree;
    PrivateBus bus(tree);
    if (!bus.Ready()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
    test::FakeFileManager fake;
    ASSERT_TRUE(bus.service.registerObject("/org/freedesktop/FileManager1", &fake,
                                           QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(bus.service.registerService("org.freedesktop.FileManager1"));

    EXPECT_TRUE(ShowInFileManager(QString::fromUtf8("/data/a b/ü.txt"), bus.caller));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.calls.isEmpty(); }, 10000));
    // The blank becomes %20 and ü its two UTF-8 bytes, %C3%BC, while the slashes stay.
    EXPECT_EQ(fake.calls[0].uris, QStringList{"file:///data/a%20b/%C3%BC.txt"});
    EXPECT_EQ(fake.calls[0].startupId, "");
    // A success must not open the folder too. The fake answered before it answers this ping, so its
    // reply is in by the time the ping's is.
    const QDBusMessage ping = bus.caller.call(
        QDBusMessage::createMethodCall(bus.service.baseService(), "/", "org.freedesktop.DBus.Peer", "Ping"));
    EXPECT_EQ(ping.type(), QDBusMessage::ReplyMessage) << ping.errorMessage().toStdString();
    // Delivers a reply still queued for this thread, so that a wrong fallback would already show
    // in the recorder.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.opened.isEmpty());
}

TEST_F(FileManagerTest, ABusWithoutAFileManagerOrAFailingOneOpensTheFolder) {
    test::TempTree tree;
    PrivateBus bus(tree);
    if (!bus.Ready()) GTEST_SKIP() << "no dbus-daemon to run a private bus";

    // Nobody owns the service name yet, so the call falls back before it returns and no event loop
    // is needed.
    EXPECT_TRUE(ShowInFileManager("/data/sub/a.txt", bus.caller));
    ASSERT_EQ(recorder.opened.size(), 1) << "no file manager on the bus: the folder opens at once";
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile("/data/sub"));

    recorder.opened.clear();
    test::FakeFileManager fake;
    fake.fail = true;
    ASSERT_TRUE(bus.service.registerObject("/org/freedesktop/FileManager1", &fake,
                                           QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(bus.service.registerService("org.freedesktop.FileManager1"));
    EXPECT_TRUE(ShowInFileManager("/data/sub/a.txt", bus.caller));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.opened.isEmpty(); }, 10000));
    // Shows that the fake was asked once, and that the folder opened because of its error, not
    // because no file manager was found.
    EXPECT_EQ(fake.calls.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile("/data/sub"));
}

}  // namespace
}  // namespace corvid

#include "tests/desktop/desktop_test_env.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "tests/support/temp_tree.h"

namespace corvid::test {
namespace {

int g_argc = 1;
char g_name[] = "desktop_tests";
char* g_argv[] = {g_name, nullptr};
std::unique_ptr<TempTree> g_sandbox;
std::unique_ptr<QGuiApplication> g_app;

// Ends the application before main returns: destroyed among the exit handlers, after Qt's own
// globals, it crashes.
class DesktopEnvironment : public testing::Environment {
  public:
    void SetUp() override { DesktopApp(); }
    void TearDown() override {
        g_app.reset();
        g_sandbox.reset();
    }
};

// gtest owns the environments it is given.
testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(std::make_unique<DesktopEnvironment>().release());

}  // namespace

QGuiApplication& DesktopApp() {
    if (!g_app) {
        g_sandbox = std::make_unique<TempTree>();
        setenv("HOME", g_sandbox->Dir("home").c_str(), 1);
        setenv("XDG_DATA_HOME", g_sandbox->Dir("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", g_sandbox->Dir("config").c_str(), 1);
        setenv("XDG_CACHE_HOME", g_sandbox->Dir("cache").c_str(), 1);
        const std::string runtime = g_sandbox->Dir("runtime");
        chmod(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // A bus address that leads nowhere: the session bus is never the user's.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + g_sandbox->Path("no-session-bus")).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        g_app = std::make_unique<QGuiApplication>(g_argc, g_argv);
    }
    return *g_app;
}

}  // namespace corvid::test

#pragma once
// The desktop tests' process: one QGuiApplication on the offscreen platform, with the home, the XDG
// folders and the session bus pointed into a temporary sandbox, so no test reaches the user's home,
// trash, clipboard owner or file manager.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "tests/support/scoped_env.h"

namespace corvid::test {

// Sets up the sandbox and the application on first use (a test environment also does, before the first
// test, and ends both after the last); tests that need either call it first.
QGuiApplication& DesktopApp();

// A fixture whose members may set environment variables: the sandbox is in place before they are
// built, so it cannot overwrite them.
class DesktopTest : public testing::Test {
  protected:
    DesktopTest() { DesktopApp(); }
};

}  // namespace corvid::test

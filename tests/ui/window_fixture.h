#pragma once
// A shown main window on the test services, its settings and data folders in a temporary tree: the
// base of the tests that use the window as a user does.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "findpage/find_run.h"
#include "tests/support/named_child.h"
#include "tests/support/settings_folder.h"
#include "tests/support/temp_tree.h"
#include "tests/ui/window_services.h"
#include "ui/common/object_names.h"
#include "ui/file_pages/find_files_page.h"

namespace corvid::test {

class WindowFixture : public testing::Test, protected WindowServices {
  protected:
    WindowFixture() {
        UseSettingsFolder(tree.Dir("config"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(tree.Path("config")));
        qputenv("XDG_DATA_HOME", QString::fromStdString(tree.Dir("data")).toUtf8());
        window = MakeWindow();
        window->show();
    }
    template <typename T>
    T* Find(const char* name) {
        return test::NamedChild<T>(*window, name);
    }
    TFindFilesPage& Page() { return window->FindPage(); }
    // Clicks Find and waits for the search's end.
    void Search() {
        QSignalSpy finished(&Page().Run(), &TFindRun::searchFinished);
        QTest::mouseClick(Find<QPushButton>(names::kFindFiles.FindButtons[0]), Qt::LeftButton);
        if (Page().Run().Busy()) {
            ASSERT_TRUE(finished.wait(10000));
        }
    }

    TempTree tree;
    std::unique_ptr<TMainForm> window;
};

}  // namespace corvid::test

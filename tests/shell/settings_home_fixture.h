#pragma once
// Every test gets its own settings folder. QSettings computes its folders once per process, so the
// environment alone would not move it; setPath does, and the environment keeps anything else that
// asks for the config folder out of the real home too.

#include <gtest/gtest.h>

#include <QSettings>
#include <cstdlib>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"

namespace corvid::test {

class SettingsHomeTest : public testing::Test {
  protected:
    void SetUp() override {
        m_config = tree.Dir("config") + "/";
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        setenv("HOME", tree.Dir("home").c_str(), 1);
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(m_config));
            QSettings::setPath(format, QSettings::SystemScope, QString::fromStdString(tree.Dir("system")));
        }
    }

    std::string ConfFolder() const { return m_config + "Tarnwick"; }
    std::string ConfFile() const { return ConfFolder() + "/rookery.conf"; }

    TempTree tree;

  private:
    ScopedEnv m_xdg{"XDG_CONFIG_HOME"};
    ScopedEnv m_home{"HOME"};
    std::string m_config;
};

}  // namespace corvid::test

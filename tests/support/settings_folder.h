#pragma once
// Points the process's per-user QSettings at a test's own folder, so no test reads or writes the
// user's real settings.

#include <QSettings>
#include <QString>
#include <string>

namespace corvid::test {

inline void UseSettingsFolder(const std::string& folder) {
    const QString path = QString::fromStdString(folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

}  // namespace corvid::test

#pragma once
// The name of the Linux distribution, for display: PRETTY_NAME of os-release, else NAME and
// VERSION, else "Linux".

#include <QString>

namespace corvid {

// `osRelease` is the file to read; empty: /etc/os-release, else /usr/lib/os-release.
QString OperatingSystemName(const QString& osRelease = {});

}  // namespace corvid

/*
 * Builds each QSettings handle under one fixed organisation and application name.
 */
#include "platform/desktop/program_settings.h"

namespace corvid {

QSettings ProgramSettings() {
    return QSettings(QStringLiteral("Tarnwick"), QStringLiteral("rookery"));
}

}  // namespace corvid

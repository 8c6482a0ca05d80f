/*
 * Reads and writes the chosen Wine prefix under one settings key that both functions share.
 */
#include "registry/wine_prefix.h"

#include <QSettings>

#include "platform/desktop/program_settings.h"
#include "platform/registry/registry.h"

namespace corvid {
namespace {

const QString kPrefixKey = QStringLiteral("registry/prefix");

}  // namespace

QString WinePrefix() {
    const QString chosen = ProgramSettings().value(kPrefixKey).toString();
    // A stored empty text counts as no choice, just like a key that is not there.
    return chosen.isEmpty() ? QString::fromStdString(DefaultWinePrefix()) : chosen;
}

void SetWinePrefix(const QString& folder) {
    QSettings settings = ProgramSettings();
    if (folder.isEmpty())
        settings.remove(kPrefixKey);
    else
        settings.setValue(kPrefixKey, folder);
}

}  // namespace corvid

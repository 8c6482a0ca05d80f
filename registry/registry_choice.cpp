/*
 * Loads and stores the registry choice through the program's settings. One entry says which kind
 * was chosen and separate entries hold each kind's path, so saving one kind leaves the others'
 * entries alone. Reading checks the kind together with its path and falls back to a Wine prefix.
 */
#include "registry/registry_choice.h"

#include <QSettings>

#include "platform/desktop/program_settings.h"

namespace corvid {
namespace {

// The Wine prefix keeps the key it always had: older settings files name it there.
const QString kPrefixKey = QStringLiteral("registry/prefix");
// These keys and the kind words below are written to the settings, so changing one makes choices
// already saved unreadable.
const QString kKindKey = QStringLiteral("registry/source");
const QString kWindowsKey = QStringLiteral("registry/windows");
const QString kUserKey = QStringLiteral("registry/user");
const QString kHiveKey = QStringLiteral("registry/hive");

const QString kWindowsKind = QStringLiteral("windows");
const QString kHiveKind = QStringLiteral("hive");
const QString kWineKind = QStringLiteral("wine");

std::string Text(const QSettings& settings, const QString& key) {
    // A missing entry reads as an empty string, which is what the checks below test for.
    return settings.value(key).toString().toStdString();
}

}  // namespace

TRegSource ChosenRegistrySource() {
    const QSettings settings = ProgramSettings();
    const QString kind = settings.value(kKindKey).toString();
    // A kind saved without its path is not used; control goes on to the Wine prefix. The user may
    // be empty.
    if (kind == kWindowsKind && !Text(settings, kWindowsKey).empty())
        return {.Kind = TRegSourceKind::WindowsFolder,
                .Path = Text(settings, kWindowsKey),
                .User = Text(settings, kUserKey)};
    if (kind == kHiveKind && !Text(settings, kHiveKey).empty())
        return {.Kind = TRegSourceKind::HiveFile, .Path = Text(settings, kHiveKey)};
    const std::string prefix = Text(settings, kPrefixKey);
    // The default is worked out at each read and not saved, so it follows later changes in what
    // DefaultWinePrefix returns.
    return {.Kind = TRegSourceKind::WinePrefix, .Path = prefix.empty() ? DefaultWinePrefix() : prefix};
}

void SetChosenRegistrySource(const TRegSource& source) {
    QSettings settings = ProgramSettings();
    const QString path = QString::fromStdString(source.Path);
    switch (source.Kind) {
        case TRegSourceKind::WindowsFolder:
            settings.setValue(kKindKey, kWindowsKind);
            settings.setValue(kWindowsKey, path);
            settings.setValue(kUserKey, QString::fromStdString(source.User));
            return;
        case TRegSourceKind::HiveFile:
            settings.setValue(kKindKey, kHiveKind);
            settings.setValue(kHiveKey, path);
            return;
        case TRegSourceKind::WinePrefix:
            break;
    }
    settings.setValue(kKindKey, kWineKind);
    // With the entry gone, the next read takes the default prefix.
    if (path.isEmpty())
        settings.remove(kPrefixKey);
    else
        settings.setValue(kPrefixKey, path);
}

}  // namespace corvid

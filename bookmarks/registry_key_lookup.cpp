/*
 * Answers the key check's questions from a parsed registry that each call gets from the loader.
 * OpenForReading and SubkeyNames both begin with Registry() and hold its shared pointer until they
 * return. An empty subkey or parent means the root itself and is answered through the hive's name,
 * not through a key path.
 */
#include "bookmarks/registry_key_lookup.h"

namespace corvid {
namespace {

std::string KeyPath(const QString& root, const QString& subkey) {
    // An empty subkey must add no backslash, so the root alone gives "HKEY_USERS", not
    // "HKEY_USERS\".
    return (subkey.isEmpty() ? root : root + QLatin1Char('\\') + subkey).toStdString();
}

}  // namespace

TRegistryKeyLookup::TRegistryKeyLookup(std::function<TRegSource()> source,
                                       std::shared_ptr<TRegSourceLoader> loader)
    : m_source(std::move(source)), m_loader(std::move(loader)) {}

std::shared_ptr<const TRegistry> TRegistryKeyLookup::Registry() {
    std::shared_ptr<const TRegistry> registry = m_loader->Load(m_source()).Registry;
    // An empty registry stands in for a null one, so callers use the result without a check.
    return registry ? registry : std::make_shared<const TRegistry>();
}

bool TRegistryKeyLookup::OpenForReading(const QString& root, const QString& subkey) {
    const std::shared_ptr<const TRegistry> registry = Registry();
    if (subkey.isEmpty()) {
        // A root exists when its hive has anything at all (HKEY_USERS has no key of its own).
        const std::optional<THive> hive = ParseHiveName(root.toStdString());
        // The hive is tested first, since *hive may not be read for a root name that did not
        // parse.
        return hive && (registry->OpenKey(root.toStdString()) || !registry->HiveSubkeys(*hive).empty());
    }
    return static_cast<bool>(registry->OpenKey(KeyPath(root, subkey)));
}

QStringList TRegistryKeyLookup::SubkeyNames(const QString& root, const QString& parent) {
    const std::shared_ptr<const TRegistry> registry = Registry();
    QStringList names;
    if (parent.isEmpty()) {
        if (const std::optional<THive> hive = ParseHiveName(root.toStdString()))
            for (const THiveEntry& entry : registry->HiveSubkeys(*hive))
                names << QString::fromUtf8(entry.Name.data(), static_cast<qsizetype>(entry.Name.size()));
        return names;
    }
    const TKeyRef key = registry->OpenKey(KeyPath(root, parent));
    if (!key) return names;
    // The children form a chain of siblings that ends at kNoKey.
    for (TKeyId child = key.File->FirstChild(key.Id); child != kNoKey; child = key.File->NextSibling(child)) {
        const std::string_view name = key.File->Name(child);
        names << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    return names;
}

}  // namespace corvid

#pragma once
// The key check's registry: the chosen source's (a Wine prefix's .reg files, a Windows installation's
// or a hive file's hives), read through the loader the pages share, so a registry a search read is not
// read again. Neither kind carries permissions the program could be refused by: a key that exists can
// be read. A source that cannot be read has no keys.

#include <functional>
#include <memory>

#include "bookmarks/key_lookup.h"
#include "platform/registry/registry_source.h"

namespace corvid {

class TRegistryKeyLookup final : public TKeyLookup {
  public:
    // `source` names the registry to read, asked at every check (the user may choose another).
    TRegistryKeyLookup(std::function<TRegSource()> source, std::shared_ptr<TRegSourceLoader> loader);

    bool OpenForReading(const QString& root, const QString& subkey) override;
    bool ExistsWithoutReadAccess(const QString&, const QString&) override { return false; }
    QStringList SubkeyNames(const QString& root, const QString& parent) override;

  private:
    std::shared_ptr<const TRegistry> Registry();

    std::function<TRegSource()> m_source;
    std::shared_ptr<TRegSourceLoader> m_loader;
};

}  // namespace corvid

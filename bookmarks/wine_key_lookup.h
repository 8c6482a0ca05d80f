#pragma once
// The key check's registry: the hives of the chosen Wine prefix, read from its .reg files (parsed
// once, again only when a file changed). Wine's files carry no permissions: a key that exists can
// be read.

#include <functional>
#include <memory>
#include <string>

#include "bookmarks/key_lookup.h"
#include "platform/registry/registry.h"

namespace corvid {

class TWineKeyLookup final : public TKeyLookup {
  public:
    // `prefix` names the prefix to read, asked at every check (the user may choose another).
    explicit TWineKeyLookup(std::function<std::string()> prefix);

    bool OpenForReading(const QString& root, const QString& subkey) override;
    bool ExistsWithoutReadAccess(const QString&, const QString&) override { return false; }
    QStringList SubkeyNames(const QString& root, const QString& parent) override;

  private:
    std::shared_ptr<const TRegistry> Registry();

    std::function<std::string()> m_prefix;
    TRegistryLoader m_loader;
};

}  // namespace corvid

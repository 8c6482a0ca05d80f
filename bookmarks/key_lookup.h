#pragma once
// What the key check needs from the registry. The program's registry (a Wine prefix's hives) answers
// it; tests answer with a fake. Roots are named in full ("HKEY_LOCAL_MACHINE"); a subkey path is
// backslash-separated and relative to its root, empty for the root itself.

#include <QString>
#include <QStringList>
#include <functional>

namespace corvid {

// Opens a key path ("HKEY_CURRENT_USER\Software\...") in the Registry Editor.
using TOpenKeyInEditor = std::function<void(const QString& keyPath)>;

class TKeyLookup {
  public:
    virtual ~TKeyLookup() = default;

    // True when the key can be opened for reading. Key names match ignoring letter case, as the
    // registry does; the subkey is passed as the user typed it.
    virtual bool OpenForReading(const QString& root, const QString& subkey) = 0;
    // True when the key exists but its permissions keep this user from reading it. A registry that
    // has no permissions (the hive files of a Wine prefix) answers false.
    virtual bool ExistsWithoutReadAccess(const QString& root, const QString& subkey) = 0;
    // The names of the key's direct subkeys as the registry spells them; empty when the key cannot be
    // opened. `parent` empty: the subkeys of the root.
    virtual QStringList SubkeyNames(const QString& root, const QString& parent) = 0;
};

}  // namespace corvid

#pragma once
// Which registry the registry pages read, as chosen on the Search Registry page and kept in the
// settings: a Wine prefix, a Windows folder with its user profile, or a hive file. Nothing chosen, or
// an older settings file that kept only a Wine prefix: that prefix, else $WINEPREFIX, else ~/.wine.

#include <QString>

#include "platform/registry/registry_source.h"

namespace corvid {

TRegSource ChosenRegistrySource();
// Keeps the choice. Each kind's path is kept apart, so choosing a Wine prefix again offers the last
// one; a Wine prefix with an empty path forgets the prefix chosen.
void SetChosenRegistrySource(const TRegSource& source);

}  // namespace corvid

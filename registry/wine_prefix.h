#pragma once
// Which Wine prefix the registry pages read: the one the user chose (kept in the settings), else
// $WINEPREFIX, else ~/.wine.

#include <QString>

namespace corvid {

QString WinePrefix();
// An empty folder forgets the choice.
void SetWinePrefix(const QString& folder);

}  // namespace corvid

#pragma once
// Removing one name of a file for good.

#include "platform/name_in_folder.h"

namespace corvid {

// Removes the name (a file, or a link as itself; never a folder). 0, or the errno of the refusal.
// Blocking, any thread.
int RemoveFile(const TNameInFolder& entry);

}  // namespace corvid

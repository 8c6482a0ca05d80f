/*
 * Unlinks a name relative to its folder; an invalid entry returns its own error before any system
 * call.
 */
#include "platform/remove_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace corvid {

int RemoveFile(const TNameInFolder& entry) {
    if (!entry.Valid()) return entry.Error();
    return ::unlinkat(entry.Folder(), entry.Name(), 0) == 0 ? 0 : errno;
}

}  // namespace corvid

#pragma once
// The trash an entry goes to, as the desktop's trash folders are laid out: $XDG_DATA_HOME/Trash for an
// entry on the data folder's device, else the top of the entry's own file system: "<top>/.Trash/<uid>"
// when "<top>/.Trash" is a folder with the sticky bit (not a link), else "<top>/.Trash-<uid>". Missing
// folders are made (mode 0700); a device's trash folder must be a folder of the user's, never a link.

#include <string>

#include "platform/unique_fd.h"

namespace corvid {

struct TTrashPlace {
    std::string Folder;  // the trash, without a trailing "/"
    // Where a record's Path is taken from: the top of the file system for a device's trash (the path is
    // written relative to it, so the trash still holds when the disk is mounted elsewhere); empty for
    // the home trash, whose records hold whole paths.
    std::string Top;
    TUniqueFd Files;  // "files" and "info", open
    TUniqueFd Info;
    std::string Reason;  // why there is none, when Files is not open
};

// The trash for the entry at `path` (absolute; its last part is not followed when it is a link), whose
// own look is `device` (lstat's st_dev). `dataHome` is $XDG_DATA_HOME, made first when missing.
TTrashPlace FindTrashPlace(const std::string& path, dev_t device, const std::string& dataHome);

}  // namespace corvid

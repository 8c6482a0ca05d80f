/*
 * Finds or makes the trash for an entry and hands back open descriptors of its "files" and "info"
 * folders. FindTrashPlace compares the device of the data folder with the entry's: the same device
 * leads to the home trash, another one to the top of the entry's file system, where the shared
 * trash is tried before the user's own. Trash folders are opened relative to their parent's
 * descriptor, and OpenParts ends each route. Callers tell success by Files being open.
 */
#include "platform/desktop/trash_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace corvid {
namespace {

std::string Reason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Opens the folder `name` in `at`, made first (0700) when missing. With `mustBeOwn` (a device's trash,
// where others can write above it): only a folder of the user's, never through a link.
int OpenTrashFolder(int at, const std::string& name, bool mustBeOwn, std::string& reason) {
    // EEXIST is the usual case, and also covers another process making the folder at the same
    // moment. Whether the existing entry really is a folder is left to O_DIRECTORY below.
    if (::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = Reason("The trash folder " + name + " cannot be made", errno);
        return -1;
    }
    const int fd =
        ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (mustBeOwn ? O_NOFOLLOW : 0));
    if (fd < 0) {
        reason = Reason("The trash folder " + name + " cannot be opened", errno);
        return -1;
    }
    struct stat st {};
    // The owner is read from the open descriptor, not from the name, so the folder checked is the
    // one used even if the name is replaced meanwhile.
    if (mustBeOwn && (::fstat(fd, &st) != 0 || st.st_uid != ::getuid())) {
        ::close(fd);
        reason = "The trash folder " + name + " belongs to someone else";
        return -1;
    }
    return fd;
}

// "files" and "info" of the trash open as `trash`.
bool OpenParts(TTrashPlace& place, int trash, bool mustBeOwn) {
    place.Files = TUniqueFd(OpenTrashFolder(trash, "files", mustBeOwn, place.Reason));
    if (!place.Files.IsOpen()) return false;
    place.Info = TUniqueFd(OpenTrashFolder(trash, "info", mustBeOwn, place.Reason));
    // Both or neither: an open Files alone would look like a usable trash to the caller.
    if (!place.Info.IsOpen()) place.Files.Reset();
    return place.Info.IsOpen();
}

// The top of the file system holding `folder` (a real path): the highest folder above it on its device.
std::string TopOf(std::string folder, dev_t device) {
    // Climbs while the parent is on the same device: from "/media/usb/a", with "/media" on another
    // device, it stops at "/media/usb". The path must be free of links, because cutting its text
    // at a "/" would not otherwise give the real parent.
    while (folder != "/") {
        const std::size_t slash = folder.rfind('/');
        const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
        folder = parent;
    }
    return folder;
}

}  // namespace

TTrashPlace FindTrashPlace(const std::string& path, dev_t device, const std::string& dataHome) {
    TTrashPlace place;
    std::error_code ec;
    std::filesystem::create_directories(dataHome, ec);
    struct stat home {};
    if (::stat(dataHome.c_str(), &home) != 0) {
        // When creating the folder failed, that error is the cause, and the one from stat only
        // follows from it.
        place.Reason =
            Reason("The folder for the trash cannot be made: " + dataHome, ec ? ec.value() : errno);
        return place;
    }
    // The device decides because a rename cannot cross file systems.
    if (home.st_dev == device) {
        place.Folder = dataHome + "/Trash";
        const TUniqueFd data(::open(dataHome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!data.IsOpen()) {
            place.Reason = Reason("The folder for the trash cannot be opened: " + dataHome, errno);
            return place;
        }
        const TUniqueFd trash(OpenTrashFolder(data.Get(), "Trash", false, place.Reason));
        // The home trash is not held to the rules on owner and links, so a "Trash" that is a link
        // to a folder elsewhere is accepted.
        if (trash.IsOpen()) OpenParts(place, trash.Get(), false);
        return place;
    }

    const std::size_t slash = path.rfind('/');
    // Only the parent is resolved: resolving the whole path would follow an entry that is itself a
    // link, perhaps to another device. For "/a" the part before the slash is empty, hence the "/".
    // realpath allocates the result with malloc, so it is released with free.
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(slash == 0 ? "/" : path.substr(0, slash).c_str(), nullptr), &std::free);
    if (!real) {
        place.Reason = Reason("The folder of " + path + " cannot be found", errno);
        return place;
    }
    place.Top = TopOf(real.get(), device);
    const std::string uid = std::to_string(::getuid());
    const TUniqueFd top(::open(place.Top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.IsOpen()) {
        place.Reason = Reason("The top of the disk cannot be opened: " + place.Top, errno);
        return place;
    }
    // Empty for the root, so that the joins below give "/.Trash-1000" and not "//.Trash-1000".
    const std::string base = place.Top == "/" ? "" : place.Top;
    // A shared ".Trash" counts only with the sticky bit, so nobody can take another's folder in it.
    struct stat shared {};
    if (::fstatat(top.Get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX)) {
        const TUniqueFd sharedFd(
            ::openat(top.Get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Failing to open the shared folder is not final, as the user's own folder is tried next,
        // so this reason is dropped.
        std::string why;
        const TUniqueFd trash(sharedFd.IsOpen() ? OpenTrashFolder(sharedFd.Get(), uid, true, why) : -1);
        if (trash.IsOpen() && OpenParts(place, trash.Get(), true)) {
            place.Folder = base + "/.Trash/" + uid;
            return place;
        }
    }
    place.Folder = base + "/.Trash-" + uid;
    const TUniqueFd trash(OpenTrashFolder(top.Get(), ".Trash-" + uid, true, place.Reason));
    if (trash.IsOpen()) OpenParts(place, trash.Get(), true);
    return place;
}

}  // namespace corvid

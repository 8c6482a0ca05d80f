#include "platform/desktop/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "platform/desktop/trash_place.h"
#include "platform/unique_fd.h"

namespace corvid {
namespace {

namespace fs = std::filesystem;

fs::path NativePath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString ErrorText(const std::error_code& ec) {
    return QString::fromLocal8Bit(ec.message());
}

constexpr int kNumberedNames = 64;
constexpr int kNameAttempts = 1000;

// The name an entry takes in the trash: its own, cut where it would leave no room in a name's 255 bytes
// for ".trashinfo" and a number (at a character's start; the record keeps the whole path).
std::string TrashedName(std::string name) {
    constexpr std::size_t kRoom = 255 - std::char_traits<char>::length(".trashinfo") - 11;
    if (name.size() <= kRoom) return name;
    std::size_t cut = kRoom;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    return name;
}

// The record of where the entry came from and when it went: its path relative to `top` for a device's
// trash, else whole.
std::string TrashRecord(const std::string& original, const std::string& top) {
    std::string where = original;
    if (!top.empty() && top != "/" && where.compare(0, top.size() + 1, top + '/') == 0)
        where = where.substr(top.size() + 1);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
    // Every byte but letters, digits, "-._~" and "/" as %XX.
    const QByteArray escaped = QUrl::toPercentEncoding(QByteArray::fromStdString(where), "/");
    return "[Trash Info]\nPath=" + escaped.toStdString() + "\nDeletionDate=" + when + "\n";
}

bool WriteAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

TTrashResult MoveToTrash(const QString& path) {
    TTrashResult result;
    const std::string original = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
    struct stat st {};
    if (::lstat(original.c_str(), &st) != 0) {
        result.Reason = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty()) {
        result.Reason = QStringLiteral("There is no folder for the trash");
        return result;
    }
    const TTrashPlace place = FindTrashPlace(original, st.st_dev, QFile::encodeName(dataHome).toStdString());
    if (!place.Files.IsOpen()) {
        result.Reason = QString::fromLocal8Bit(place.Reason);
        return result;
    }
    const std::string base = TrashedName(original.substr(original.rfind('/') + 1));
    const std::string record = TrashRecord(original, place.Top);
    std::optional<std::mt19937> random;  // seeded only when numbered names run out
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        // The name itself, then "name.2", "name.3" and so on; past a few, a random number, so a trash
        // holding thousands of one name is not tried one by one.
        std::string name = base;
        if (attempt > kNumberedNames) {
            if (!random) random.emplace(std::random_device{}());
            name += '.' + std::to_string((*random)());
        } else if (attempt > 1) {
            name += '.' + std::to_string(attempt);
        }
        struct stat taken {};
        if (::fstatat(place.Files.Get(), name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
        // The record first, made only where none is: it claims the name.
        const std::string info = name + ".trashinfo";
        const TUniqueFd out(::openat(place.Info.Get(), info.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.IsOpen()) {
            if (errno == EEXIST) continue;
            // A full disk or a trash that cannot be written is said; trying other names would not help.
            result.Reason = QStringLiteral("The trash cannot take the entry: ") +
                            QString::fromLocal8Bit(std::strerror(errno));
            return result;
        }
        int error = WriteAll(out.Get(), record) ? 0 : errno;
        if (error == 0 && ::renameat(AT_FDCWD, original.c_str(), place.Files.Get(), name.c_str()) != 0)
            error = errno;
        if (error != 0) {
            ::unlinkat(place.Info.Get(), info.c_str(), 0);
            result.Reason = QString::fromLocal8Bit(std::strerror(error));
            return result;
        }
        result.Moved = true;
        result.PathInTrash = QFile::decodeName(QByteArray::fromStdString(place.Folder + "/files/" + name));
        return result;
    }
    result.Reason = QStringLiteral("The trash holds too many entries of this name");
    return result;
}

TDeleteResult DeletePermanently(const QString& path) {
    TDeleteResult result;
    const fs::path target = NativePath(path);
    std::error_code ec;
    // symlink_status, so that a link to a folder is removed as the link and never walked.
    if (!fs::exists(fs::symlink_status(target, ec))) {
        result.Reason = ErrorText(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
        return result;
    }
    fs::remove_all(target, ec);
    if (ec) {
        result.Reason = ErrorText(ec);
        return result;
    }
    result.Deleted = true;
    return result;
}

}  // namespace corvid

#include "platform/hard_link.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/path_open.h"
#include "platform/unique_fd.h"

namespace corvid {
namespace {

// The folder a path's last name lives in, open, and that name.
struct TNameInFolder {
    explicit TNameInFolder(const std::string& path) {
        const TParentFolder parent = OpenParentFolder(path);
        Folder = TUniqueFd(parent.Fd);
        Name = path.c_str() + parent.NameAt;
    }
    TUniqueFd Folder;
    const char* Name = nullptr;  // inside the path given, which must outlive this
};

// A name no other run of the program picks at the same moment: the process and a counter. Short, so
// that it fits beside any name in any folder.
std::string TemporaryName() {
    static std::atomic<unsigned> counter{0};
    return ".corvid-link-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

TLinkOutcome Failed(int error) {
    return {TLinkOutcome::Kind::Failed, error};
}

std::optional<TFileStamp> LookAtName(int folder, const char* name) {
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return StampOf(st);
}

}  // namespace

TLinkOutcome ReplaceWithHardLink(const std::string& kept, const std::string& path,
                                 const TMayReplace& mayReplace) {
    const TNameInFolder from(kept);
    const TNameInFolder to(path);
    if (!from.Folder.Valid() || !to.Folder.Valid()) return Failed(errno);
    std::string temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = TemporaryName();
        // Without AT_SYMLINK_FOLLOW: a link put in place of the kept file is linked as itself, which
        // the check then tells from the kept file.
        if (::linkat(from.Folder.Get(), from.Name, to.Folder.Get(), temporary.c_str(), 0) == 0) break;
        // A name left by a run that was killed: take the next one.
        if (errno != EEXIST || attempt == 100) return Failed(errno);
    }
    TLinkOutcome outcome{TLinkOutcome::Kind::Declined, 0};
    const std::optional<TFileStamp> linked = LookAtName(to.Folder.Get(), temporary.c_str());
    if (linked && mayReplace(*linked, LookAtName(to.Folder.Get(), to.Name))) {
        if (::renameat(to.Folder.Get(), temporary.c_str(), to.Folder.Get(), to.Name) == 0)
            return {TLinkOutcome::Kind::Replaced, 0};
        outcome = Failed(errno);
    }
    ::unlinkat(to.Folder.Get(), temporary.c_str(), 0);
    return outcome;
}

}  // namespace corvid

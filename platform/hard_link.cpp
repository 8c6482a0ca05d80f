#include "platform/hard_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace corvid {
namespace {

// A name no other run of the program picks at the same moment: the process and a counter. Short, so
// that it fits beside any name in any folder. The process id is asked once (a system call per file
// otherwise); a forked child that kept it would meet a taken name and take the next.
std::string TemporaryName() {
    static std::atomic<unsigned> counter{0};
    static const std::string prefix = ".corvid-link-" + std::to_string(::getpid()) + "-";
    return prefix + std::to_string(counter.fetch_add(1));
}

TLinkOutcome Failed(int error) {
    return {TLinkOutcome::Kind::Failed, error};
}

}  // namespace

TLinkOutcome ReplaceWithHardLink(const TNameInFolder& kept, const TNameInFolder& path,
                                 const TMayReplace& mayReplace) {
    if (!kept.Valid()) return Failed(kept.Error());
    if (!path.Valid()) return Failed(path.Error());
    std::string temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = TemporaryName();
        // Without AT_SYMLINK_FOLLOW: a link put in place of the kept file is linked as itself, which
        // the check then tells from the kept file.
        if (::linkat(kept.Folder(), kept.Name(), path.Folder(), temporary.c_str(), 0) == 0) break;
        // A name left by a run that was killed: take the next one.
        if (errno != EEXIST || attempt == 100) return Failed(errno);
    }
    TLinkOutcome outcome{TLinkOutcome::Kind::Declined, 0};
    const std::optional<TFileStamp> linked = LookAtName(path.Folder(), temporary.c_str());
    if (linked && mayReplace(*linked, LookAtName(path.Folder(), path.Name()))) {
        if (::renameat(path.Folder(), temporary.c_str(), path.Folder(), path.Name()) == 0)
            return {TLinkOutcome::Kind::Replaced, 0};
        outcome = Failed(errno);
    }
    ::unlinkat(path.Folder(), temporary.c_str(), 0);
    return outcome;
}

}  // namespace corvid

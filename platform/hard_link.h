#pragma once
// Replacing a file by a hard link to another, so that a reader of the path never finds it missing or
// half made.

#include <functional>
#include <optional>

#include "platform/file_stamp.h"
#include "platform/name_in_folder.h"

namespace corvid {

struct TLinkOutcome {
    enum class Kind {
        Replaced,  // the path now names the kept file
        Declined,  // the check said no: the path is as it was
        Failed,    // the system refused (Error): the path is as it was
    } Result = Kind::Failed;
    int Error = 0;  // errno when Failed
};

// Asked after the new link exists and before it replaces the path, with what the new link names and
// what the path names now (nothing when it cannot be looked at): true lets the replacement go on.
using TMayReplace = std::function<bool(const TFileStamp& linked, const std::optional<TFileStamp>& current)>;

// Replaces `path` by a hard link to `kept`: a link to `kept` is made under a temporary name in the
// folder of `path`, then renamed over `path` (one atomic step); the temporary name never outlives the
// call. Both must lie on one file system (else Failed with EXDEV). Blocking, any thread.
TLinkOutcome ReplaceWithHardLink(const TNameInFolder& kept, const TNameInFolder& path,
                                 const TMayReplace& mayReplace);

}  // namespace corvid

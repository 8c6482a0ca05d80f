#pragma once
// Replacing a file by a hard link to another, so that a reader of the path never finds it missing or
// half made.

#include <functional>
#include <optional>
#include <string>

#include "platform/file_stamp.h"

namespace corvid {

struct TLinkOutcome {
    enum class Kind {
        Replaced,  // `path` now names the kept file
        Declined,  // the check said no: `path` is as it was
        Failed,    // the system refused (Error): `path` is as it was
    } Result = Kind::Failed;
    int Error = 0;  // errno when Failed
};

// Asked after the new link exists and before it replaces `path`, with what the new link names and
// what `path` names now (nothing when it cannot be looked at): true lets the replacement go on.
using TMayReplace = std::function<bool(const TFileStamp& linked, const std::optional<TFileStamp>& current)>;

// Replaces `path` by a hard link to `kept`: a link to `kept` is made under a temporary name in the
// folder of `path`, then renamed over `path` (one atomic step); the temporary name never outlives the
// call. Paths of any length. Both must lie on one file system (else Failed with EXDEV). Blocking, any
// thread.
TLinkOutcome ReplaceWithHardLink(const std::string& kept, const std::string& path,
                                 const TMayReplace& mayReplace);

}  // namespace corvid

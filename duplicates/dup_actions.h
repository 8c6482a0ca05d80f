#pragma once
// Acting on the selected copies of the found groups: move to the trash, delete, replace by a hard
// link to the kept file, or share the kept file's storage (reflink).
//
// Safety first. Before acting on a file, both it and its group's kept file must still be what the
// search read (the same physical file, size and modification time), and their bytes must be equal
// now: compared here, or by the kernel itself when sharing storage. A file that fails a check is
// skipped and reported, never deleted or linked. The kept file is looked at again right before each
// file goes, so the last copy of a group is never touched; a hard link replaces its path in one atomic
// rename. Each file's step is whole or not done at all: a Cancel stops between files (or abandons a
// comparison), never half way through a change.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "duplicates/dup_members.h"
#include "duplicates/dup_selection.h"
#include "platform/file_stamp.h"

namespace corvid {

enum class TDupAction { Trash, Delete, HardLink, Reflink };

// Why a selected file was left as it was.
enum class TSkipReason {
    None,
    Gone,             // no longer there
    NotAFile,         // a link, a folder or some other kind of entry
    Replaced,         // another file took its path
    SizeChanged,      // its size changed since the search
    TimeChanged,      // it was written since the search
    ContentDiffers,   // its bytes differ from the kept file's now
    KeptChanged,      // the kept file is gone or changed: its group is left alone
    LastCopy,         // every file of its group was selected: one is kept whatever was asked
    OtherFileSystem,  // a hard link (or shared storage) cannot reach the kept file's file system
    NotSupported,     // the file system cannot share storage between files
    Refused,          // the system refused (Error, or Detail)
    Cancelled,        // not reached before the Cancel
};
inline constexpr std::size_t kSkipReasons = static_cast<std::size_t>(TSkipReason::Cancelled) + 1;

// What happened to one selected file.
struct TActionStep {
    std::size_t Member = 0;   // the file
    std::size_t Kept = 0;     // its group's kept file
    bool Done = false;        // (with DryRun: would be done)
    bool AlreadyOne = false;  // done: the path already named the kept file, so nothing changed
    // Of an unread pair (TDupMember::Unread) not found equal: its bytes differ, it is one file, or the
    // Cancel came first. It never was a group: neither done nor skipped.
    bool NotDuplicate = false;
    TSkipReason Reason = TSkipReason::None;
    int Error = 0;            // errno when Refused
    std::string Detail;       // the system's words when Refused without an errno (the trash)
    std::uint64_t Freed = 0;  // bytes given back: the file's last name went, or its storage is shared
    // What the path and the kept file held when they were checked: a hard link gives the path the
    // kept file's permissions, owner and times, which the report names when they differ.
    TFileStamp Before;
    TFileStamp KeptNow;
};

struct TActionSummary {
    std::size_t Done = 0;
    std::size_t Skipped = 0;
    std::array<std::size_t, kSkipReasons> SkippedFor{};  // by TSkipReason
    std::size_t NotDuplicates = 0;  // steps of unread pairs that were no duplicates (NotDuplicate)
    std::uint64_t Freed = 0;
    bool Cancelled = false;
};

struct TActionRequest {
    TDupAction Action = TDupAction::Trash;
    // Every check, the bytes compared, nothing changed: what would be done.
    bool DryRun = false;
    // Called with the member after its checks (and the byte compare), right before its change. Tests
    // change files there to show that the last look before the change still catches it. With
    // helpers, on their threads too (and at the same time).
    std::function<void(std::size_t member)> BeforeChange;
    // Threads that act on groups besides the calling one (never for the trash, which names its
    // entries one at a time). Each group is done by one thread, its files in list order.
    unsigned Helpers = 0;
};

// Called after each selected file, on the calling thread: group by group (the groups in the order of
// their kept files' paths), each group's files in list order, whatever thread acted on them.
using TActionProgress = std::function<void(const TActionStep&)>;

// Acts on the selected members, group by group. The kept file of a group is the one marked, else its
// first unselected file; a group selected whole keeps its first file (reported as LastCopy). Members
// of a group whose kept file fails its check are skipped as KeptChanged. An unread pair is compared
// as every group is, and left alone as NotDuplicate when it differs. Blocking file operations on
// the calling thread, any thread; `cancel` may be set from another.
TActionSummary ApplyDupAction(const TDupMembers& members, const TDupSelection& selection,
                              const TActionRequest& request, const std::atomic<bool>& cancel,
                              const TActionProgress& progress = {});

// The helpers worth starting here: one thread per core, at most four in all (the file systems'
// journals take no more).
unsigned ActionHelpersForThisMachine();

// A step's differences a hard link brought to the path (see TActionStep::Before).
struct TMetadataChange {
    bool Permissions = false;
    bool Owner = false;  // user or group
    bool Modified = false;
    bool Any() const { return Permissions || Owner || Modified; }
};
TMetadataChange LinkedChanges(const TActionStep& step);

}  // namespace corvid

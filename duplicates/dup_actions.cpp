#include "duplicates/dup_actions.h"

#include <fcntl.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

#include "duplicates/file_compare.h"
#include "duplicates/file_crc32.h"
#include "duplicates/ordered_work.h"
#include "platform/desktop/trash.h"
#include "platform/extent_share.h"
#include "platform/hard_link.h"
#include "platform/name_in_folder.h"
#include "platform/remove_file.h"
#include "platform/unique_fd.h"

namespace corvid {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A look at a path or an open file, and its errno when it failed.
struct TLook {
    std::optional<TFileStamp> Stamp;
    int Error = 0;
};

TLook Look(const TNameInFolder& entry) {
    if (!entry.Valid()) return {std::nullopt, entry.Error()};
    errno = 0;
    TLook look{LookAtName(entry.Folder(), entry.Name())};
    look.Error = errno;
    return look;
}

TLook Look(int fd) {
    errno = 0;
    TLook look{LookAtOpenFile(fd)};
    look.Error = errno;
    return look;
}

// How a fresh look differs from what was seen before; None when it is the same file, unchanged.
TSkipReason Difference(const TLook& now, const TFileStamp& before) {
    if (!now.Stamp)
        return now.Error == ENOENT || now.Error == ENOTDIR ? TSkipReason::Gone : TSkipReason::Refused;
    if (!now.Stamp->IsRegularFile()) return TSkipReason::NotAFile;
    if (!(now.Stamp->Identity == before.Identity)) return TSkipReason::Replaced;
    if (now.Stamp->Size != before.Size) return TSkipReason::SizeChanged;
    if (now.Stamp->ModifiedNs != before.ModifiedNs) return TSkipReason::TimeChanged;
    return TSkipReason::None;
}

// Opens a file to read as itself: a link put in its place is not followed, a FIFO does not block.
TUniqueFd OpenToRead(const TNameInFolder& entry) {
    if (!entry.Valid()) {
        errno = entry.Error();
        return TUniqueFd();
    }
    return TUniqueFd(
        ::openat(entry.Folder(), entry.Name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

TSkipReason OpenFailure(int error) {
    if (error == ENOENT || error == ENOTDIR) return TSkipReason::Gone;
    // O_NOFOLLOW met a link; a socket cannot be opened.
    if (error == ELOOP || error == ENXIO) return TSkipReason::NotAFile;
    return TSkipReason::Refused;
}

// The steps of one group, against its kept file.
class TGroupActor {
  public:
    TGroupActor(const TDupMembers& members, const TActionRequest& request, const std::atomic<bool>& cancel)
        : m_members(members), m_request(request), m_cancel(cancel) {}

    // Checks the kept file and opens it; false when it is no longer what the search read.
    bool TakeKept(std::size_t kept) {
        m_keptIndex = kept;
        m_keptBroken = true;
        const TDupMember& member = m_members[kept];
        // Its folder is opened once for the group: each later look is one short lookup (the paths of
        // a deep tree cost a walk of a dozen folders each).
        m_keptAt = std::make_unique<TNameInFolder>(m_keptFolders.Open(member.Path));
        m_keptBytes.clear();
        m_keptBytesRead = false;
        m_keptReadError = TSkipReason::None;
        // Opened as itself (a link in its place fails, a FIFO does not block), then looked at: what
        // is open is what is checked and compared.
        m_keptFd = OpenToRead(*m_keptAt);
        if (!m_keptFd.IsOpen()) return false;
        const TLook now = Look(m_keptFd.Get());
        if (Difference(now, member.Seen) != TSkipReason::None) return false;
        m_kept = *now.Stamp;
        m_keptBroken = false;
        return true;
    }

    bool KeptBroken() const { return m_keptBroken; }

    TActionStep ActOn(std::size_t member) {
        TActionStep step{.Member = member, .Kept = m_keptIndex, .KeptNow = m_kept};
        Act(step);
        if (step.Reason == TSkipReason::KeptChanged) m_keptBroken = true;
        step.Done = step.Reason == TSkipReason::None && !step.NotDuplicate;
        return step;
    }

  private:
    bool KeepGoing() const { return !m_cancel.load(); }

    bool KeptStillThere(TActionStep& step) const {
        if (Difference(Look(*m_keptAt), m_kept) == TSkipReason::None) return true;
        step.Reason = TSkipReason::KeptChanged;
        return false;
    }

    void BeforeChange(const TActionStep& step) const {
        if (m_request.BeforeChange) m_request.BeforeChange(step.Member);
    }

    // Sets the step's Reason when it fails (None: done).
    bool Skip(TActionStep& step, const TLook& look, const TFileStamp& before) {
        step.Reason = Difference(look, before);
        if (step.Reason == TSkipReason::Refused) step.Error = look.Error;
        return step.Reason != TSkipReason::None;
    }

    void Act(TActionStep& step) {
        const TDupMember& member = m_members[step.Member];
        const TNameInFolder at = m_copyFolders.Open(member.Path);
        // Opened as itself and looked at through the open file: one look serves the checks and
        // binds them to the bytes compared. Closed before the path changes: a file removed while
        // still open is first put on the file system's list of orphans and taken off at the close,
        // two more journal writes per file.
        TUniqueFd fd = OpenToRead(at);
        if (!fd.IsOpen()) {
            step.Error = errno;
            step.Reason = OpenFailure(step.Error);
            return;
        }
        const TLook now = Look(fd.Get());
        if (Skip(step, now, member.Seen)) return;
        step.Before = *now.Stamp;
        const TDupAction action = m_request.Action;
        const bool linking = action == TDupAction::HardLink || action == TDupAction::Reflink;
        if (step.Before.Identity == m_kept.Identity) {
            // An unread pair of names of one file: the search counts one file once, so no group.
            if (member.Unread) {
                step.NotDuplicate = true;
                return;
            }
            // Two names of one file: linking has nothing to do, and removing this name leaves the
            // file with the kept one.
            step.AlreadyOne = linking;
            if (linking || m_request.DryRun) return;
            fd.Reset(-1);
            BeforeChange(step);
            Remove(step, member, at);
            return;
        }
        if (action == TDupAction::HardLink && step.Before.Identity.Device != m_kept.Identity.Device) {
            // An unread pair is a group only when its bytes are equal.
            if (!member.Unread || SameBytes(step, fd.Get())) step.Reason = TSkipReason::OtherFileSystem;
            return;
        }
        if (action == TDupAction::Reflink && !m_request.DryRun) {
            // The kernel compares the bytes and shares the storage only where they are equal: piece
            // by piece, so an unread pair of several pieces is compared first, lest two files that
            // differ further on share their first pieces.
            if (member.Unread && m_kept.Size > kSharePiece && !SameBytes(step, fd.Get())) return;
            BeforeChange(step);
            Share(step, fd.Get());
            return;
        }
        const bool same = SameBytes(step, fd.Get());
        fd.Reset(-1);
        if (!same) return;
        step.Freed = step.Before.Links == 1 || action == TDupAction::Reflink ? step.Before.Size : 0;
        if (m_request.DryRun) return;
        BeforeChange(step);
        if (action == TDupAction::HardLink)
            Link(step, at);
        else
            Remove(step, member, at);
    }

    // Compares the bytes now: a small kept file is read once for all the copies of its group. A write
    // meanwhile changes a file's time, which the last look before the change sees.
    bool SameBytes(TActionStep& step, int fd) {
        if (m_kept.Size < kCrcBlockSize && !m_keptBytesRead) {
            m_keptBytesRead = true;
            if (!ReadWholeFile(m_keptFd.Get(), m_kept.Size, m_keptBytes)) {
                // The kept file no longer holds the bytes it had: its group is left alone.
                step.Error = errno;
                step.Reason = step.Error == ESTALE ? TSkipReason::KeptChanged : TSkipReason::Refused;
                m_keptReadError = step.Reason;
                m_keptReadErrno = step.Error;
                return false;
            }
        }
        if (m_keptReadError != TSkipReason::None) {
            step.Reason = m_keptReadError;
            step.Error = m_keptReadErrno;
            return false;
        }
        const TCompareResult result =
            m_kept.Size < kCrcBlockSize
                ? CompareWithBytes(fd, m_keptBytes)
                : CompareOpenFiles(m_keptFd.Get(), fd, m_kept.Size, [this] { return KeepGoing(); });
        switch (result) {
            case TCompareResult::Same:
                break;
            case TCompareResult::Differs:
                step.Reason = TSkipReason::ContentDiffers;
                return false;
            case TCompareResult::Stopped:
                step.Reason = TSkipReason::Cancelled;
                return false;
            case TCompareResult::Failed:
                step.Error = errno;
                step.Reason = TSkipReason::Refused;
                return false;
        }
        return true;
    }

    void Share(TActionStep& step, int fd) {
        const TShareOutcome outcome =
            ShareEqualExtents(m_keptFd.Get(), fd, m_kept.Size, [this] { return KeepGoing(); });
        switch (outcome.Result) {
            case TShareOutcome::Kind::Shared:
                step.Freed = m_kept.Size;
                return;
            case TShareOutcome::Kind::Differs:
                step.Reason = TSkipReason::ContentDiffers;
                return;
            case TShareOutcome::Kind::NotSupported:
                step.Reason = TSkipReason::NotSupported;
                return;
            case TShareOutcome::Kind::Stopped:
                // The pieces shared so far hold equal bytes: the file is whole either way.
                step.Reason = TSkipReason::Cancelled;
                return;
            case TShareOutcome::Kind::Failed:
                step.Error = outcome.Error;
                step.Reason = outcome.Error == EXDEV ? TSkipReason::OtherFileSystem : TSkipReason::Refused;
                return;
        }
    }

    void Remove(TActionStep& step, const TDupMember& member, const TNameInFolder& at) {
        // Right before the name goes: the kept copy is still there, and nothing took this path.
        if (!KeptStillThere(step) || Skip(step, Look(at), step.Before)) return;
        step.Freed = step.Before.Links == 1 ? step.Before.Size : 0;
        if (m_request.Action == TDupAction::Delete) {
            if ((step.Error = RemoveFile(at)) != 0) step.Reason = TSkipReason::Refused;
            return;
        }
        // The trash takes names as text: a name that is no valid UTF-8 would come back as another name.
        const QString name = QFile::decodeName(QByteArray::fromStdString(member.Path));
        if (QFile::encodeName(name).toStdString() != member.Path) {
            step.Error = EILSEQ;
            step.Reason = TSkipReason::Refused;
            return;
        }
        const TTrashResult trashed = MoveToTrash(name);
        if (!trashed.Moved) {
            step.Detail = trashed.Reason.toStdString();
            step.Reason = TSkipReason::Refused;
        }
    }

    void Link(TActionStep& step, const TNameInFolder& at) {
        TSkipReason declined = TSkipReason::None;
        const TLinkOutcome outcome = ReplaceWithHardLink(
            *m_keptAt, at, [&](const TFileStamp& linked, const std::optional<TFileStamp>& current) {
                // The link is made to the kept file's path: it must name the file
                // compared, unchanged, and the path still hold the file compared with it.
                if (!linked.Unchanged(m_kept))
                    declined = TSkipReason::KeptChanged;
                else
                    declined = Difference({current, ENOENT}, step.Before);
                return declined == TSkipReason::None;
            });
        switch (outcome.Result) {
            case TLinkOutcome::Kind::Replaced:
                return;
            case TLinkOutcome::Kind::Declined:
                step.Reason = declined;
                return;
            case TLinkOutcome::Kind::Failed:
                // No link to a kept file that went away meanwhile.
                if (!KeptStillThere(step)) return;
                step.Error = outcome.Error;
                step.Reason = outcome.Error == EXDEV ? TSkipReason::OtherFileSystem : TSkipReason::Refused;
                return;
        }
    }

    const TDupMembers& m_members;
    const TActionRequest& m_request;
    const std::atomic<bool>& m_cancel;
    std::size_t m_keptIndex = kNone;
    // Groups come in the order of their kept files' paths: the kept files, and often their copies,
    // of one folder come one after another.
    TFolderOpener m_keptFolders;
    TFolderOpener m_copyFolders;
    std::unique_ptr<TNameInFolder> m_keptAt;
    TFileStamp m_kept;
    TUniqueFd m_keptFd;
    // A small kept file's bytes, read at the first comparison of its group.
    std::vector<unsigned char> m_keptBytes;
    bool m_keptBytesRead = false;
    TSkipReason m_keptReadError = TSkipReason::None;
    int m_keptReadErrno = 0;
    bool m_keptBroken = true;
};

// The kept file of a group: the marked one, else the first unselected one; kNone when every file is
// selected.
std::size_t KeptMember(const TDupSelection& selection, TGroupSpan group) {
    for (std::size_t i = group.Begin; i < group.End; ++i)
        if (selection.Kept[i] && !selection.Selected[i]) return i;
    for (std::size_t i = group.Begin; i < group.End; ++i)
        if (!selection.Selected[i]) return i;
    return kNone;
}

}  // namespace

TActionSummary ApplyDupAction(const TDupMembers& members, const TDupSelection& selection,
                              const TActionRequest& request, const std::atomic<bool>& cancel,
                              const TActionProgress& progress) {
    TActionSummary summary;
    const auto report = [&](const TActionStep& step) {
        if (step.NotDuplicate)
            ++summary.NotDuplicates;
        else if (step.Done) {
            ++summary.Done;
            summary.Freed += step.Freed;
        } else {
            ++summary.Skipped;
            ++summary.SkippedFor[static_cast<std::size_t>(step.Reason)];
        }
        if (progress) progress(step);
    };
    struct TPlanned {
        TGroupSpan Span;
        std::size_t Kept = kNone;
        bool LastCopy = false;  // every file was selected
    };
    std::vector<TPlanned> planned;
    for (const TGroupSpan& group : GroupSpans(members)) {
        TPlanned p{group, KeptMember(selection, group)};
        if (p.Kept == kNone) {
            p.Kept = group.Begin;
            p.LastCopy = true;
        }
        for (std::size_t i = group.Begin; i < group.End; ++i)
            if (i != p.Kept && selection.Selected[i]) {
                planned.push_back(p);
                break;
            }
    }
    // Files of one folder one after another: each folder is looked up once, and the file system
    // changes a few folders at a time (in the list's order a tree's folders come at random: twice the
    // time on ext4).
    std::stable_sort(planned.begin(), planned.end(), [&members](const TPlanned& a, const TPlanned& b) {
        return members[a.Kept].Path < members[b.Kept].Path;
    });
    // One actor per thread: each keeps its own open folders and kept file.
    const unsigned helpers = request.Action == TDupAction::Trash ? 0 : request.Helpers;
    std::vector<std::unique_ptr<TGroupActor>> actors;
    for (unsigned w = 0; w <= helpers; ++w)
        actors.push_back(std::make_unique<TGroupActor>(members, request, cancel));
    // A chunk is a few groups of neighbouring folders, so that each thread still meets one folder's
    // files one after another.
    constexpr std::size_t kChunkGroups = 16;
    const std::size_t chunks = (planned.size() + kChunkGroups - 1) / kChunkGroups;
    std::vector<std::vector<TActionStep>> steps(chunks);
    const auto work = [&](std::size_t chunk, unsigned worker) {
        TGroupActor& actor = *actors[worker];
        // The calling thread works only on the chunk whose turn it is: its steps are reported at
        // once (so a Cancel from the report stops at the next file); a helper's wait for their turn.
        const auto handOn = [&](TActionStep step) {
            // An unread pair found different, or not reached, never was a group.
            if (members[step.Member].Unread &&
                (step.Reason == TSkipReason::ContentDiffers || step.Reason == TSkipReason::Cancelled)) {
                step.NotDuplicate = true;
                step.Reason = TSkipReason::None;
            }
            if (worker == 0)
                report(step);
            else
                steps[chunk].push_back(step);
        };
        const std::size_t end = std::min(planned.size(), (chunk + 1) * kChunkGroups);
        for (std::size_t g = chunk * kChunkGroups; g < end; ++g) {
            const TPlanned& group = planned[g];
            // Nothing is done to the last copy of a group, whatever was selected.
            if (group.LastCopy)
                handOn({.Member = group.Kept, .Kept = group.Kept, .Reason = TSkipReason::LastCopy});
            bool taken = false;
            for (std::size_t i = group.Span.Begin; i < group.Span.End; ++i) {
                if (i == group.Kept || !selection.Selected[i]) continue;
                if (cancel.load()) {
                    handOn({.Member = i, .Kept = group.Kept, .Reason = TSkipReason::Cancelled});
                    continue;
                }
                if (!taken) {
                    taken = true;
                    actor.TakeKept(group.Kept);
                }
                if (actor.KeptBroken()) {
                    handOn({.Member = i, .Kept = group.Kept, .Reason = TSkipReason::KeptChanged});
                    continue;
                }
                handOn(actor.ActOn(i));
            }
        }
    };
    // Helpers stay a few chunks ahead of the report: a Cancel finds little done that was not shown.
    RunInOrder(chunks, helpers, 4, work, [&](std::size_t chunk) {
        for (const TActionStep& step : steps[chunk]) report(step);
        steps[chunk] = {};
    });
    summary.Cancelled = cancel.load();
    return summary;
}

unsigned ActionHelpersForThisMachine() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1;
}

TMetadataChange LinkedChanges(const TActionStep& step) {
    const TFileStamp& before = step.Before;
    const TFileStamp& kept = step.KeptNow;
    return {
        .Permissions = (before.Mode & 07777) != (kept.Mode & 07777),
        .Owner = before.Owner != kept.Owner || before.OwnerGroup != kept.OwnerGroup,
        .Modified = before.ModifiedNs != kept.ModifiedNs,
    };
}

}  // namespace corvid

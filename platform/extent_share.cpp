#include "platform/extent_share.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvid {
namespace {

TShareOutcome Outcome(TShareOutcome::Kind kind, int error = 0) {
    return {kind, error};
}

// ext4, tmpfs and the like have no way to share storage: the call is refused as unsupported, either
// for the whole request or for the one destination.
bool Unsupported(int error) {
    return error == EOPNOTSUPP || error == ENOTTY || error == ENOSYS;
}

}  // namespace

TShareOutcome ShareEqualExtents(int source, int dest, std::uint64_t size,
                                const std::function<bool()>& keepGoing) {
    // The request is a header followed by one destination's record (a flexible array member).
    alignas(
        file_dedupe_range) unsigned char buffer[sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info)];
    auto* range = reinterpret_cast<file_dedupe_range*>(buffer);
    auto* info = reinterpret_cast<file_dedupe_range_info*>(buffer + sizeof(file_dedupe_range));
    std::uint64_t offset = 0;
    while (offset < size) {
        if (offset > 0 && keepGoing && !keepGoing()) return Outcome(TShareOutcome::Kind::Stopped);
        std::memset(buffer, 0, sizeof buffer);
        range->src_offset = offset;
        range->src_length = std::min(kSharePiece, size - offset);
        range->dest_count = 1;
        info->dest_fd = dest;
        info->dest_offset = offset;
        if (::ioctl(source, FIDEDUPERANGE, range) != 0) {
            if (errno == EINTR) continue;
            return Outcome(
                Unsupported(errno) ? TShareOutcome::Kind::NotSupported : TShareOutcome::Kind::Failed, errno);
        }
        if (info->status == FILE_DEDUPE_RANGE_DIFFERS) return Outcome(TShareOutcome::Kind::Differs);
        if (info->status < 0) {
            const int error = -info->status;
            return Outcome(
                Unsupported(error) ? TShareOutcome::Kind::NotSupported : TShareOutcome::Kind::Failed, error);
        }
        // A file system may share less than asked: the rest is asked again.
        if (info->bytes_deduped == 0) return Outcome(TShareOutcome::Kind::Failed, EIO);
        offset += info->bytes_deduped;
    }
    return Outcome(TShareOutcome::Kind::Shared);
}

}  // namespace corvid

#pragma once
// Sharing the storage of two files with equal bytes (reflink deduplication): the kernel compares the
// bytes itself, under its locks, and shares the extents only where they are equal, so a file that
// changes meanwhile is never given another file's bytes.

#include <cstdint>
#include <functional>

namespace corvid {

struct TShareOutcome {
    enum class Kind {
        Shared,        // the whole range now shares the source's storage
        Differs,       // the kernel found different bytes: the rest was left alone
        NotSupported,  // the file system cannot share storage between files
        Stopped,       // `keepGoing` said no between two pieces: what was shared stays shared
        Failed,        // the system refused (Error)
    } Result = Kind::Failed;
    int Error = 0;  // errno when Failed
};

// The largest piece asked for at once: btrfs shares at most this much per call, and a Cancel is looked
// at between pieces.
inline constexpr std::uint64_t kSharePiece = std::uint64_t{16} << 20;

// Shares the first `size` bytes of `dest` with those of `source` (FIDEDUPERANGE), piece by piece.
// `source` must be open for reading; `dest` for reading will do when the caller owns it or may write
// to it. `keepGoing` is asked before each piece after the first. Blocking, any thread.
TShareOutcome ShareEqualExtents(int source, int dest, std::uint64_t size,
                                const std::function<bool()>& keepGoing);

}  // namespace corvid

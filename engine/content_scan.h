#pragma once
// Does a file contain a phrase? One sequential pass over the file in fixed blocks; the byte-order
// mark picks the encoding (UTF-16 LE, UTF-16 BE, UTF-8), anything else is scanned as 8-bit text.
//
// A match is any occurrence of the phrase (folded through Fold8/Fold16 unless csoCaseSensitive),
// also one that begins inside an earlier partial or rejected match. With csoWholeWord the unit
// before and the unit after the occurrence must be delimiters (start and end of file count as
// delimiters). In a UTF-8 file a match starts only at the first byte of a character, and the
// neighbours are whole characters (malformed bytes, and characters beyond U+FFFF, count as
// delimiters). csoNegate inverts the answer. An empty phrase counts as found.
//
// Never throws; running out of memory gives std::nullopt like a read error.
// Thread-safe: each thread reuses buffers of its own, and the code-page tables are read-only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/content_options.h"
#include "platform/path_open.h"

namespace corvid {

inline constexpr std::size_t kScanBlockSize = 61440;

// How much comparing the phrase at its candidates may cost a scan. Cheap on text, but a file can make
// every start a candidate whose comparison runs nearly the whole phrase (2,000 'b' then 'a' against
// a file of 'b'): hours on a large file. Once a scan has compared more than PerByte bytes for each
// byte scanned, plus Slack, it goes on to the end of the file with a matcher linear in the file size.
// The answer is the same either way; tests lower the budget to run both matchers ({0, 0}: the linear
// one from the first candidate on).
struct TScanBudget {
    std::size_t PerByte = 8;
    std::size_t Slack = 65536;
};

// The whole test. std::nullopt when the file cannot be opened or read, or is not a regular file
// (a FIFO, socket or device is never opened: it could block the walk for ever).
std::optional<bool> ScanFile(const std::string& path, const TStringVariants& phrase,
                             TContentSearchOptions options, std::size_t blockSize = kScanBlockSize,
                             TScanBudget budget = {});

// The same for `name` in the open folder `folder` (a descriptor): no path to resolve, whatever its
// length. Files of pseudo file systems are never read (std::nullopt).
std::optional<bool> ScanFileAt(int folder, const char* name, const TStringVariants& phrase,
                               TContentSearchOptions options, std::size_t blockSize = kScanBlockSize,
                               TScanBudget budget = {}, TListedEntry listed = {});

// Each scan takes an open file positioned at its first text byte. std::nullopt on a read error.
// blockSize is the size of each read (0 means kScanBlockSize); tests use tiny ones.
std::optional<bool> ScanAnsi(int fd, std::string_view phrase, TContentSearchOptions options,
                             std::size_t blockSize = kScanBlockSize, TScanBudget budget = {});
std::optional<bool> ScanUtf16(int fd, std::u16string_view phrase, bool bigEndian,
                              TContentSearchOptions options, std::size_t blockSize = kScanBlockSize,
                              TScanBudget budget = {});
std::optional<bool> ScanUtf8(int fd, std::string_view phrase, TContentSearchOptions options,
                             std::size_t blockSize = kScanBlockSize, TScanBudget budget = {});

}  // namespace corvid

// The content scan on arbitrary bytes, in each of its three encodings, with arbitrary phrases, options,
// block sizes and comparison budgets: its answer must be the slow reference's, which tries every start
// position of the whole text. Also holds the scan to a bounded heap: a block, the phrase and its carry.
//
// Input: options, form, block size, budget and phrase length (one byte each), the phrase, the text.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/content_scan.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/content_reference.h"

namespace {

using namespace corvid;
using corvid::fuzz::Require;

int InputFile() {
    static const int fd = memfd_create("corvid-scan", MFD_CLOEXEC);
    Require(fd >= 0, "memfd_create");
    return fd;
}

void Rewrite(int fd, std::string_view bytes) {
    Require(ftruncate(fd, 0) == 0, "ftruncate");
    Require(pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "pwrite");
    Require(lseek(fd, 0, SEEK_SET) == 0, "lseek");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const TContentSearchOptions options = data[0] & 7;
    const auto form = static_cast<test::TReferenceForm>((data[0] >> 3) & 3);
    // Tiny blocks put a boundary inside every phrase and between a match and its neighbours.
    const std::size_t blockSize = data[1] < 200 ? data[1] % 16 + 1 : kScanBlockSize;
    const std::size_t phraseSize = std::min<std::size_t>(data[3] % 64, size - 4);
    const std::string phrase(reinterpret_cast<const char*>(data) + 4, phraseSize);
    const std::string_view text(reinterpret_cast<const char*>(data) + 4 + phraseSize, size - 4 - phraseSize);
    // The usual budget, the linear matcher from the first candidate, or a turn to it part way.
    TScanBudget budget;
    if (data[2] % 3 == 1) budget = {0, 0};
    if (data[2] % 3 == 2) budget = {0, static_cast<std::size_t>(data[2]) * 4};

    const TStringVariants variants = MakeStringVariants(phrase);
    const int fd = InputFile();
    Rewrite(fd, text);
    const fuzz::TPeakHeap heap;
    std::optional<bool> found;
    switch (form) {
        case test::TReferenceForm::Ansi:
            found = ScanAnsi(fd, variants.AnsiText, options, blockSize, budget);
            break;
        case test::TReferenceForm::Utf8:
            found = ScanUtf8(fd, variants.Utf8Text, options, blockSize, budget);
            break;
        case test::TReferenceForm::Utf16Le:
        case test::TReferenceForm::Utf16Be:
            found = ScanUtf16(fd, variants.WideText, form == test::TReferenceForm::Utf16Be, options,
                              blockSize, budget);
            break;
    }
    // The buffers: a block and the carry of a phrase of at most 64 characters, each kept per thread.
    fuzz::RequireHeapBound(heap, 0, 0, 1 << 20, "the scan");
    Require(found.has_value(), "a scan of a readable file gave no answer");
    Require(*found == test::ReferenceFound(form, text, variants, options),
            "the scan and the reference differ");
    return 0;
}

// The command line's option parser on arbitrary arguments (NUL-separated in the input): it either
// takes them or answers with one line that says what is wrong, for every command; a byte count and a
// date bound parse to values in range or not at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/dups_options.h"
#include "cli/find_options.h"
#include "cli/reg_options.h"
#include "cli/search_options.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace corvid;
using corvid::fuzz::Require;

void RequireOneLine(const std::string& error) {
    Require(!error.empty(), "a refusal without a message");
    Require(error.find('\n') == std::string::npos, "a message of more than one line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }

    const fuzz::TPeakHeap heap;
    {
        TFindCommand find;
        std::string error;
        if (!ParseFindArguments(args, find, error)) RequireOneLine(error);
        TDupsCommand dups;
        error.clear();
        if (!ParseDupsArguments(args, dups, error)) RequireOneLine(error);
        TRegCommand reg;
        error.clear();
        if (!ParseRegArguments(args, reg, error)) RequireOneLine(error);
    }
    // Copies of the arguments and of the criteria: a few times the input.
    fuzz::RequireHeapBound(heap, size, 64, 64 << 10, "the option parser");

    for (const std::string& arg : args) {
        long long bytes = -1;
        if (ParseByteCount(arg, bytes)) Require(bytes >= 0, "a negative byte count");
        double bound = -1;
        if (ParseDateBound(arg, bound))
            Require(bound >= -700000 && bound < 3000000, "a date bound out of range");
    }
    return 0;
}

// The index file reader on arbitrary bytes: it never crashes or reads out of bounds, refuses with one
// line, and an index it takes can be searched, laid out again, written and read back with the same
// entries. The checksum would turn away nearly every mutation before the structure is looked at, so
// each input is also tried with its checksum made right.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <libdeflate.h>

#include "engine/search_criteria.h"
#include "fuzz/fuzz_support.h"
#include "index/index_file.h"
#include "index/index_query.h"

namespace {

using namespace corvid;
using corvid::fuzz::Require;

constexpr std::size_t kHeaderSize = 72;
constexpr std::size_t kChecksumAt = 56;

std::vector<std::string> AllPaths(const TNameIndex& index) {
    TSearchCriteria all;
    all.Attributes.Clear();
    std::string location;
    for (const std::string& root : index.Roots()) location += (location.empty() ? "" : ";") + root;
    all.Files.SetLocation(location);
    std::vector<std::string> paths;
    for (const TIndexHit& hit : SearchIndex(index, all, {.Threads = 1}).Hits) {
        const TFileDetails details = HitDetails(index, hit);
        paths.push_back(details.Folder + details.Name);
    }
    return paths;
}

void Check(const std::string& bytes) {
    TIndexLoad load = ReadIndexBytes(bytes);
    if (load.Status != TIndexLoadStatus::Loaded) {
        Require(!load.Error.empty() && load.Error.find('\n') == std::string::npos, "a refusal is one line");
        return;
    }
    TNameIndex& index = load.Index;
    for (std::uint32_t f = 0; f < index.Folders().size(); ++f) (void)index.FolderPath(f);
    const std::vector<std::string> paths = AllPaths(index);
    Require(paths.size() <= index.Entries().size(), "more hits than entries");

    TIndexLoad reread = ReadIndexBytes(IndexFileBytes(index));
    Require(reread.Status == TIndexLoadStatus::Loaded, "an index written could not be read");
    Require(AllPaths(reread.Index) == paths, "an index written and read again differs");

    // Changes work on what was read: a folder taken out goes with everything below it.
    if (index.Folders().size() > 1) {
        const std::size_t before = index.EntryCount();
        index.RemoveFolder(static_cast<std::uint32_t>(index.Folders().size() - 1));
        Require(index.EntryCount() < before || index.Folders().back().Parent == kNoFolder, "nothing went");
        (void)AllPaths(index.Compacted());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    if (bytes.size() >= kHeaderSize) {
        const std::uint32_t crc = libdeflate_crc32(0, bytes.data() + kHeaderSize, bytes.size() - kHeaderSize);
        std::memcpy(bytes.data() + kChecksumAt, &crc, sizeof crc);
        Check(bytes);
    }
    return 0;
}

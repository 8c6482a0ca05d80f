// The index file reader on arbitrary bytes: it never crashes or reads out of bounds, refuses with one
// line, and an index it takes can be searched, laid out again, written and read back with the same
// entries; loaded for one search only, it answers that search as the whole index does. The checksums
// would turn away nearly every mutation before the structure is looked at, so each input is also tried
// with its checksums made right.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/search_criteria.h"
#include "fuzz/fuzz_support.h"
#include "index/index_file.h"
#include "index/index_file_search.h"
#include "index/index_query.h"

namespace {

using namespace corvid;
using corvid::fuzz::Require;

TSearchCriteria Everything(const TNameIndex& index, const std::string& mask = "") {
    TSearchCriteria all;
    all.Attributes.Clear();
    std::string location;
    for (const std::string& root : index.Roots()) location += (location.empty() ? "" : ";") + root;
    all.Files.SetLocation(location);
    if (!mask.empty()) all.Files.SetFileName(mask);
    return all;
}

std::vector<std::string> Paths(const TNameIndex& index, const TSearchCriteria& criteria) {
    std::vector<std::string> paths;
    for (const TIndexHit& hit : SearchIndex(index, criteria, {.Threads = 1}).Hits) {
        const TFileDetails details = HitDetails(index, hit);
        paths.push_back(details.Folder + details.Name);
    }
    return paths;
}

std::vector<std::string> AllPaths(const TNameIndex& index) {
    return Paths(index, Everything(index));
}

// The search of the file itself: any bytes; paths only when it read them whole.
std::vector<std::string> FilePaths(const std::string& bytes, const TSearchCriteria& criteria, bool& read) {
    std::vector<std::string> paths;
    const TFileSearch search =
        SearchIndexBytes(bytes, criteria, [&](const std::string& folder, std::string_view name) {
            paths.push_back(folder + std::string(name));
        });
    Require(search.Status == TIndexLoadStatus::Loaded || (paths.empty() && !search.Error.empty()),
            "a damaged file gave paths or no reason");
    read = search.Status == TIndexLoadStatus::Loaded && search.Uncovered.empty();
    return paths;
}

void Check(const std::string& bytes) {
    TIndexLoad load = ReadIndexBytes(bytes);
    if (load.Status != TIndexLoadStatus::Loaded) {
        TSearchCriteria criteria;
        criteria.Files.SetLocation("/");
        criteria.Files.SetFileName("*ab*");
        bool read = false;
        (void)FilePaths(bytes, criteria, read);
        Require(!load.Error.empty() && load.Error.find('\n') == std::string::npos, "a refusal is one line");
        return;
    }
    TNameIndex& index = load.Index;
    // What a search reads of the file answers it as the whole file does.
    for (const char* mask : {"*ab*", "*.txt", "abc", "x?z*"}) {
        const TSearchCriteria criteria = Everything(index, mask);
        const TIndexLoad one = ReadIndexBytes(bytes, nullptr, SearchLoadScope(criteria));
        Require(one.Status == TIndexLoadStatus::Loaded, "a search could not read what a whole load did");
        Require(Paths(one.Index, criteria) == Paths(index, criteria), "a search's load answers otherwise");
        bool read = false;
        const std::vector<std::string> streamed = FilePaths(bytes, criteria, read);
        Require(!read || streamed == Paths(index, criteria), "the search of the file answers otherwise");
    }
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
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    Check(ResealIndexBytes(bytes));
    return 0;
}

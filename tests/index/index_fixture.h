#pragma once
// What the index tests share: a small tree with names, sizes, times, hidden entries and a phrase, and
// the walk of the disk that an index search must agree with.

#include <string>
#include <vector>

#include "engine/find_file.h"
#include "engine/folder_visits.h"
#include "engine/search_criteria.h"
#include "index/index_file_search.h"
#include "index/index_query.h"
#include "index/name_index.h"
#include "tests/support/temp_tree.h"

namespace corvid::test {

// Writes the tree the searches run on into `tree`.
inline void WriteSampleTree(TempTree& tree) {
    tree.File("a.txt", "alpha", LocalTime(2023, 5, 1, 10));
    tree.File("B.TXT", "bravo", LocalTime(2023, 6, 1, 10));
    tree.File("c.log", std::string(100, 'c'), LocalTime(2024, 1, 2, 3));
    tree.File(".hidden.txt", "h");
    tree.File("empty.txt", "");
    tree.File("big.bin", std::string(5000, 'b'), LocalTime(2022, 1, 1));
    tree.File("noext", "n");
    tree.File("\xC3\xBCn\xC3\xAF.txt", "unicode");
    tree.File("docs/readme.md", "read me");
    tree.File("docs/notes.txt", "here is the Corvid Phrase again", LocalTime(2024, 3, 4, 5));
    tree.File("docs/deep/x.txt", "x");
    tree.File("docs/deep/deeper/y.TXT", "the corvid phrase");
    tree.File(".cache/z.txt", "the corvid phrase");
    tree.Dir("data.txt");
    tree.File("data.txt/inner.log", "i");
}

// The paths a walk of the disk reports for `criteria`, in its order, as the find command runs it.
inline std::vector<std::string> WalkPaths(const TSearchCriteria& criteria) {
    TFindFile engine;
    TFolderVisits visits;
    std::vector<std::string> paths;
    engine.SetCriteria(criteria);
    engine.DetailsWanted = false;
    engine.ReaderThreads = 1;
    engine.OnFolderChange = [&](TFindFile& sender, const std::string& folder, TFolderIgnore& ignore) {
        ignore = visits.Enter(folder, true, &sender).Answer;
    };
    engine.OnFileMatch = [&](TFindFile&, const TFileDetails& d) { paths.push_back(d.Folder + d.Name); };
    engine.Execute();
    return paths;
}

// The paths an index search reports, in its order.
inline std::vector<std::string> IndexPaths(const TNameIndex& index, const TSearchCriteria& criteria,
                                           unsigned threads = 0) {
    std::vector<std::string> paths;
    for (const TIndexHit& hit : SearchIndex(index, criteria, {.Threads = threads}).Hits) {
        const TFileDetails d = HitDetails(index, hit);
        paths.push_back(d.Folder + d.Name);
    }
    return paths;
}

// The paths a search of the index file's bytes reports, in its order.
inline std::vector<std::string> FilePaths(std::string_view bytes, const TSearchCriteria& criteria) {
    std::vector<std::string> paths;
    const TFileSearch search =
        SearchIndexBytes(bytes, criteria, [&](const std::string& folder, std::string_view name) {
            paths.push_back(folder + std::string(name));
        });
    EXPECT_EQ(search.Status, TIndexLoadStatus::Loaded) << search.Error;
    EXPECT_TRUE(search.Uncovered.empty());
    return paths;
}

// Every path of the index, sorted: what it holds, whatever its layout.
inline std::vector<std::string> AllPaths(const TNameIndex& index) {
    TSearchCriteria all;
    all.Attributes.Clear();
    std::vector<std::string> locations;
    for (const std::string& root : index.Roots()) locations.push_back(root);
    std::string location;
    for (const std::string& root : locations) location += (location.empty() ? "" : ";") + root;
    all.Files.SetLocation(location);
    std::vector<std::string> paths = IndexPaths(index, all);
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace corvid::test

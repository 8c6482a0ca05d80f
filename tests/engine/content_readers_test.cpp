// Content searches read on reader threads: the same matches as one thread reading, in the same order,
// and nothing left running or open when a search is cancelled.

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "engine/find_file.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Paths = std::vector<std::string>;

// Enough files that the tests in flight fill their window many times over, in folders of every
// size, with UTF-16 and large files among them and a folder deeper than one path can name.
void MakeMixedTree(test::TempTree& tree) {
    for (int folder = 0; folder < 30; ++folder) {
        for (int file = 0; file < folder * 2 + 1; ++file) {
            const std::string stem = "f" + std::to_string(folder) + "/sub/" + std::to_string(file);
            const bool hit = (folder + file) % 3 == 0;
            tree.File(stem + ".txt", hit ? "some Needle in the hay" : "only hay here");
        }
    }
    tree.File("f0/utf16.txt", std::string("\xff\xfe"
                                          "n\0e\0e\0d\0l\0e\0",
                                          14));
    tree.File("f1/large.bin", std::string(3 << 20, 'x') + "needle");
    tree.File("f2/needles.txt", "needles, not a whole word");
    const std::string deepest = tree.DeepFolders("deep", 80, std::string(60, 'd'));
    tree.FileAtAnyDepth(deepest, "deep.txt", "needle at the bottom");
    tree.FileAtAnyDepth(deepest, "other.txt", "hay at the bottom");
}

Paths Search(const std::string& root, const std::string& phrase, TContentSearchOptions options,
             unsigned readers, const std::string& names = "*") {
    TFindFile engine;
    engine.ReaderThreads = readers;
    engine.Criteria().Files.SetLocation(root);
    if (names != "*") engine.Criteria().Files.SetFileName(names);
    engine.Criteria().Content.SetPhrase(phrase);
    engine.Criteria().Content.Options = options;
    Paths found;
    engine.OnFileMatch = [&](TFindFile&, const TFileDetails& info) {
        found.push_back(info.Folder + info.Name);
    };
    engine.Execute();
    return found;
}

TEST(ContentReaders, ReportTheMatchesOfOneReaderInWalkOrder) {
    test::TempTree tree;
    MakeMixedTree(tree);
    struct Case {
        const char* phrase;
        TContentSearchOptions options;
        const char* names;
    } cases[] = {
        {"needle", 0, "*"},
        {"needle", csoNegate, "*"},
        {"needle", csoWholeWord, "*"},
        {"Needle", csoCaseSensitive, "*.txt"},
        {"absent", 0, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phrase) + " options " + std::to_string(c.options));
        const Paths reference = Search(tree.Root(), c.phrase, c.options, 1, c.names);
        for (unsigned readers : {2u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(readers) + " readers");
            EXPECT_EQ(Search(tree.Root(), c.phrase, c.options, readers, c.names), reference);
        }
    }
    // The case table means something: the plain search finds the hits of every kind.
    const Paths plain = Search(tree.Root(), "needle", 0, 2);
    EXPECT_EQ(plain.size(), 310u + 4u);  // the numbered hits, UTF-16, large, "needles" and the deep one
}

int OpenDescriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++count;
        closedir(d);
    }
    return count;
}

TEST(ContentReaders, ACancelledSearchStopsAndClosesWhatItOpened) {
    test::TempTree tree;
    MakeMixedTree(tree);
    const int before = OpenDescriptors();
    TFindFile engine;
    engine.ReaderThreads = 4;
    engine.Criteria().Files.SetLocation(tree.Root());
    engine.Criteria().Content.SetPhrase("needle");
    int matches = 0;
    engine.OnFileMatch = [&](TFindFile& sender, const TFileDetails&) {
        if (++matches == 5) sender.Abort();
    };
    engine.Execute();
    EXPECT_EQ(matches, 5);
    EXPECT_FALSE(engine.Busy());
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(ContentReaders, AHandlerThatThrowsStopsTheReadersAndReachesTheCaller) {
    test::TempTree tree;
    MakeMixedTree(tree);
    TFindFile engine;
    engine.ReaderThreads = 3;
    engine.Criteria().Files.SetLocation(tree.Root());
    engine.Criteria().Content.SetPhrase("needle");
    engine.OnFileMatch = [](TFindFile&, const TFileDetails&) { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(engine.Execute(), std::runtime_error);
    EXPECT_FALSE(engine.Busy());
}

}  // namespace
}  // namespace corvid

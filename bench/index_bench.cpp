// The kept index measured in one process, for bench/run_index.sh:
//   bench_index query FILE ROOT RUNS MASK...   load time, then each name search (--all, the mask, below
//                                              ROOT): median and fastest of RUNS, hits; resident memory
//   bench_index fresh FILE WATCHED UNWATCHED RESCAN_S
//                                              a file made in a watched folder and in an unwatched one:
//                                              the time until the index holds it (inotify on its budget,
//                                              then fanotify where allowed)
//   bench_index list FILE ROOT MASK            the paths of a search, for comparing answers

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "index/index_file.h"
#include "index/index_keeper.h"
#include "index/index_query.h"

namespace {

using namespace corvid;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    // The double-based duration keeps the fraction: 1,500,000 ns gives 1.5, where a cast to whole
    // milliseconds would give 1.
    return std::chrono::duration<double, std::milli>(d).count();
}

// Scans the status text for the line that starts with "VmRSS:" and parses what follows those six
// characters; stol skips the padding and stops at the unit. Returns -1 when no such line is found.
long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TSearchCriteria NameSearch(const std::string& root, const std::string& mask) {
    TSearchCriteria criteria;
    criteria.Attributes.Clear();
    criteria.Files.SetFileName(mask);
    criteria.Files.SetLocation(root);
    return criteria;
}

// Ends the process with status 1 when the file does not load, so callers can use the returned
// index without checking it.
TNameIndex Load(const std::string& file) {
    TIndexLoad load = LoadIndexFile(file);
    if (load.Status != TIndexLoadStatus::Loaded) {
        std::fprintf(stderr, "bench_index: %s\n", load.Error.c_str());
        std::exit(1);
    }
    // Index is a member of a local, which a plain return would copy; the move avoids that.
    return std::move(load.Index);
}

int Query(const std::string& file, const std::string& root, int runs, const std::vector<std::string>& masks) {
    const long before = ResidentKb();
    const auto t0 = Clock::now();
    const TNameIndex index = Load(file);
    const double loadMs = Ms(Clock::now() - t0);
    const auto t1 = Clock::now();
    // The results are dropped: the calls stand here so that their cost is timed apart from both
    // the load and the searches below.
    index.WalkPlaces();
    index.FoldedNames();
    const double prepareMs = Ms(Clock::now() - t1);
    std::printf("load: %.2f ms (%zu entries, %zu folders); walk order and folded names: %.2f ms\n", loadMs,
                index.EntryCount(), index.Folders().size(), prepareMs);
    for (const std::string& mask : masks) {
        const TSearchCriteria criteria = NameSearch(root, mask);
        std::vector<double> times;
        std::size_t hits = 0;
        for (int r = 0; r < runs; ++r) {
            const auto t = Clock::now();
            hits = SearchIndex(index, criteria).Hits.size();
            times.push_back(Ms(Clock::now() - t));
        }
        std::sort(times.begin(), times.end());
        // The median is the element at size / 2 of the sorted times: the third of 5 runs, and the
        // slower of the middle two for 4 runs.
        std::printf("query %-12s median %.2f ms, fastest %.2f ms, %zu hits\n", mask.c_str(),
                    times[times.size() / 2], times.front(), hits);
    }
    // Read while the whole index is still held and before the loads below, so their memory does
    // not enter the figure.
    std::printf("resident: %ld KiB before the load, %ld KiB after the searches\n", before, ResidentKb());
    // What a one-shot command reads: only the blocks of names the mask may take.
    for (const std::string& mask : masks) {
        const TSearchCriteria criteria = NameSearch(root, mask);
        std::vector<double> times;
        TIndexLoad load;
        std::size_t hits = 0;
        for (int r = 0; r < runs; ++r) {
            const auto t = Clock::now();
            // Load and search share one timed span here, unlike the loop above, because a one-shot
            // command pays for both.
            load = LoadIndexFile(file, SearchLoadScope(criteria));
            hits = SearchIndex(load.Index, criteria).Hits.size();
            times.push_back(Ms(Clock::now() - t));
        }
        std::sort(times.begin(), times.end());
        std::printf(
            "load for one search and search %-12s median %.2f ms, fastest %.2f ms, %zu hits, %zu of %zu "
            "blocks of names unpacked\n",
            mask.c_str(), times[times.size() / 2], times.front(), hits, load.NameBlocksRead, load.NameBlocks);
    }
    return 0;
}

// Looks the folder up first, since kNoFolder has no block to scan, then compares the names in that
// folder's block exactly.
bool Holds(const TNameIndex& index, const std::string& folder, const std::string& name) {
    const std::uint32_t f = index.FindFolder(folder);
    if (f == kNoFolder) return false;
    for (const TIndexEntry& e : index.Block(f))
        if (index.Name(e) == name) return true;
    return false;
}

double TimeToFind(TNameIndex& index, TIndexKeeper& keeper, const std::string& folder, const std::string& name,
                  std::chrono::seconds limit) {
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the clock starts. Folder and name are joined as they are, so the folder must
    // end with a slash.
    std::ofstream(folder + name) << "fresh";
    const auto t0 = Clock::now();
    while (!Holds(index, folder, name)) {
        // -1 means the limit passed without the file showing up. The limit is tested between
        // steps, so the wait can overrun it by one step.
        if (Clock::now() - t0 > limit) return -1;
        keeper.Step(std::chrono::milliseconds(20));
    }
    return Ms(Clock::now() - t0);
}

int Fresh(const std::string& file, const std::string& watched, const std::string& unwatched, int rescan) {
    for (const bool fanotify : {false, true}) {
        TNameIndex index = Load(file);
        // Declared after the index it works on, so it is destroyed before it.
        TIndexKeeper keeper(index, {.Rescan = std::chrono::seconds(rescan), .UseFanotify = fanotify});
        std::string error;
        const auto t0 = Clock::now();
        keeper.Start(error);
        std::printf("%s: started (with its catch-up) in %.0f ms\n", keeper.Mode().c_str(),
                    Ms(Clock::now() - t0));
        // Mode is read after Start to learn which way of watching was really taken. Without
        // fanotify the run stops here, before any file is made, and the inotify figures stand.
        if (fanotify && keeper.Mode().rfind("fanotify", 0) != 0) {
            std::printf("fanotify: not allowed here\n");
            break;
        }
        // Each pass makes files of its own name, such as fresh-watched-ino.txt and
        // fresh-watched-fan.txt, so one pass cannot find the other's.
        const std::string tag = fanotify ? "fan" : "ino";
        const std::vector<std::string> chosen = ChooseWatchedFolders(index, keeper.WatchedFolders());
        // Serves only the label printed below: the folder given as unwatched may be among the
        // chosen ones after all. The match is on the exact path text.
        const bool deepWatched = std::find(chosen.begin(), chosen.end(), unwatched) != chosen.end();
        const double w =
            TimeToFind(index, keeper, watched, "fresh-watched-" + tag + ".txt", std::chrono::seconds(30));
        // Room for two rescan intervals and 30 s more, as an unwatched folder may have to wait for
        // a rescan: 150 s for a RESCAN_S of 60.
        const double u = TimeToFind(index, keeper, unwatched, "fresh-unwatched-" + tag + ".txt",
                                    std::chrono::seconds(rescan * 2 + 30));
        std::printf("  found after: %.0f ms in %s (watched), %.0f ms in %s (%s; rescan every %d s)\n", w,
                    watched.c_str(), u, unwatched.c_str(),
                    fanotify || deepWatched ? "watched too" : "unwatched", rescan);
        // Reached after a timeout too, since TimeToFind reports that as a value, so the files are
        // removed either way.
        std::remove((watched + "fresh-watched-" + tag + ".txt").c_str());
        std::remove((unwatched + "fresh-unwatched-" + tag + ".txt").c_str());
    }
    return 0;
}

// Prints the hits in the order the search returns them, folder and name joined without a
// separator.
int List(const std::string& file, const std::string& root, const std::string& mask) {
    const TNameIndex index = Load(file);
    for (const TIndexHit& hit : SearchIndex(index, NameSearch(root, mask)).Hits) {
        const TFileDetails d = HitDetails(index, hit);
        std::printf("%s%s\n", d.Folder.c_str(), d.Name.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Everything after RUNS is a mask, so five words are the least: "query FILE ROOT 5 *.h *.txt"
    // searches two masks, five times each. The other two commands take an exact number of words.
    if (args.size() >= 5 && args[0] == "query")
        return Query(args[1], args[2], std::stoi(args[3]), {args.begin() + 4, args.end()});
    if (args.size() == 5 && args[0] == "fresh") return Fresh(args[1], args[2], args[3], std::stoi(args[4]));
    if (args.size() == 4 && args[0] == "list") return List(args[1], args[2], args[3]);
    std::fprintf(
        stderr,
        "usage: bench_index query FILE ROOT RUNS MASK... | fresh FILE WATCHED UNWATCHED RESCAN_S | list FILE "
        "ROOT MASK\n");
    // A wrong word or count ends here with 2, which a script can tell from the 1 of a failed load.
    return 2;
}

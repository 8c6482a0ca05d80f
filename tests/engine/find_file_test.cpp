/*
 * Runs the file search engine on real temporary trees and checks which events it raises, in what
 * order and on which thread. The plain tests fill a tree, execute on the calling thread and
 * compare the event log that Recorder builds from the engine's callbacks with the expected text.
 * The threaded tests add an event loop, which the owning thread must run to receive the finish
 * event. The prefetch tests take a run with one listing thread as the baseline and expect the same
 * log from other thread counts, with no descriptors left open.
 */
#include "engine/find_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "engine/folder_visits.h"
#include "platform/file_attributes.h"
#include "platform/owner_queue.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

// Runs a search and records its events as text, relative to the tree's root.
struct Recorder {
    explicit Recorder(const test::TempTree& tree) : m_root(tree.Root()) {}

    // Strips the root, which ends in a slash, so the root folder itself becomes an empty string
    // and a subfolder reads "sub/". A path outside the tree is returned whole.
    std::string Rel(const std::string& path) const {
        return path.rfind(m_root, 0) == 0 ? path.substr(m_root.size()) : path;
    }
    // Replaces all four handlers, so attaching a second recorder cuts off the first. The handlers
    // hold this recorder's address, so it has to stay in place while a search runs.
    void Attach(TFindFile& engine) {
        engine.OnSearchBegin = [this](TFindFile&) { events.push_back("begin"); };
        engine.OnFolderChange = [this](TFindFile&, const std::string& folder, TFolderIgnore& ignore) {
            events.push_back("folder " + Rel(folder));
            if (auto it = answers.find(Rel(folder)); it != answers.end()) ignore = it->second;
        };
        engine.OnFileMatch = [this](TFindFile&, const TFileDetails& d) {
            events.push_back("match " + Rel(d.Folder) + d.Name);
            details.push_back(d);
        };
        engine.OnSearchFinish = [this](TFindFile& e) {
            events.push_back("finish");
            finishThread = std::this_thread::get_id();
            finishBusy = e.Busy();
            finishAborted = e.Aborted();
            ++finishes;
        };
    }
    Strings Matches() const {
        Strings m;
        for (const std::string& e : events)
            if (e.rfind("match ", 0) == 0) m.push_back(e.substr(6));
        return m;
    }
    Strings Folders() const {
        Strings m;
        for (const std::string& e : events)
            if (e.rfind("folder ", 0) == 0) m.push_back(e.substr(7));
        return m;
    }

    std::string m_root;
    Strings events;
    std::vector<TFileDetails> details;
    std::map<std::string, TFolderIgnore> answers;
    std::thread::id finishThread;
    // finishBusy starts as true so that a finish event that never came fails the check for an idle
    // engine.
    bool finishBusy = true, finishAborted = false;
    int finishes = 0;
};

Strings Sorted(Strings s) {
    std::sort(s.begin(), s.end());
    return s;
}

class FindFileTest : public testing::Test {
  protected:
    // Runs unthreaded with the criteria set up by `setup`.
    Recorder Run(const std::function<void(TSearchCriteria&)>& setup) {
        Recorder r(tree);
        TFindFile engine;
        setup(engine.Criteria());
        r.Attach(engine);
        engine.Execute();
        // The search is over when Execute returns, so the handlers no longer use their pointer to
        // r when r is handed out.
        return r;
    }
    test::TempTree tree;
};

TEST_F(FindFileTest, FolderEntriesComeBeforeItsSubfoldersAndEachMaskIsAPass) {
    tree.File("a.txt", "x");
    tree.File("b.doc", "x");
    tree.File("sub/a2.txt", "x");
    Recorder r = Run([&](TSearchCriteria& c) {
        c.Files.SetLocation(tree.Root());
        // a.txt fits both *.txt and a*, so it is reported once for each mask, while b.doc fits
        // neither. Both passes over the root end before sub/ is announced.
        c.Files.SetFileName("*.txt;a*");
    });
    EXPECT_EQ(r.events, (Strings{"begin", "folder ", "match a.txt", "match a.txt", "folder sub/",
                                 "match sub/a2.txt", "match sub/a2.txt", "finish"}));
}

TEST_F(FindFileTest, LevelsLimitTheWalk) {
    tree.File("l1.txt");
    tree.File("d2/l2.txt");
    tree.File("d2/d3/l3.txt");
    struct Case {
        std::string location;
        Strings matches;
    };
    // The target folder is level 1. A single number is the deepest level, two are the first and
    // last level, and 0 as the last means no end: "2-0>" leaves out l1.txt and still reaches level
    // 3. "<" stays in the target folder alone.
    const Case cases[] = {
        {"1>" + tree.Root(), {"l1.txt"}},
        {"2>" + tree.Root(), {"l1.txt", "d2/l2.txt"}},
        {"2-0>" + tree.Root(), {"d2/l2.txt", "d2/d3/l3.txt"}},
        {"2-2>" + tree.Root(), {"d2/l2.txt"}},
        {"<" + tree.Root(), {"l1.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        Recorder r = Run([&](TSearchCriteria& cr) { cr.Files.SetLocation(c.location); });
        EXPECT_EQ(Sorted(r.Matches()), Sorted(c.matches));
    }
}

TEST_F(FindFileTest, FolderAnswersSkipEntriesOrBranches) {
    tree.File("top.txt");
    tree.File("a/in-a.txt");
    tree.File("a/deep/in-deep.txt");
    tree.File("b/in-b.txt");
    Recorder r(tree);
    TFindFile engine;
    engine.Criteria().Files.SetLocation(tree.Root());
    // fiJustThis drops the root's own entries but still walks its subfolders, while
    // fiThisAndSubfolders on a/ cuts the whole branch, so a/deep/ is not even announced.
    r.answers[""] = fiJustThis;
    r.answers["a/"] = fiThisAndSubfolders;
    r.Attach(engine);
    engine.Execute();
    EXPECT_EQ(r.Matches(), Strings{"b/in-b.txt"});
    EXPECT_EQ(Sorted(r.Folders()), (Strings{"", "a/", "b/"}));

    Recorder r2(tree);
    r2.answers[""] = fiJustSubfolders;
    r2.Attach(engine);
    engine.Execute();
    EXPECT_EQ(r2.Matches(), Strings{"top.txt"});
}

TEST_F(FindFileTest, HiddenFoldersAreEnteredOnlyWhenHiddenIsIgnored) {
    tree.File("visible.txt");
    tree.File(".hidden/inside.txt");
    tree.File(".dotfile");
    Recorder byDefault = Run([&](TSearchCriteria& c) { c.Files.SetLocation(tree.Root()); });
    EXPECT_EQ(byDefault.Matches(), Strings{"visible.txt"});
    EXPECT_EQ(byDefault.Folders(), Strings{""});

    Recorder hidden = Run([&](TSearchCriteria& c) {
        c.Files.SetLocation(tree.Root());
        // The folder bit keeps its default exclusion, so .hidden is entered and its file found,
        // but the folder itself is not listed. Clear in the next run lifts that as well.
        c.Attributes.SetStatus(kAttrHidden, fsIgnore);
    });
    EXPECT_EQ(Sorted(hidden.Matches()), (Strings{".dotfile", ".hidden/inside.txt", "visible.txt"}));

    // Hidden wanted set: hidden entries are listed but hidden folders are not needed to find them.
    Recorder cleared = Run([&](TSearchCriteria& c) {
        c.Files.SetLocation(tree.Root());
        c.Attributes.Clear();
    });
    EXPECT_EQ(Sorted(cleared.Matches()),
              (Strings{".dotfile", ".hidden", ".hidden/inside.txt", "visible.txt"}));
}

TEST_F(FindFileTest, MissingLocationGivesOneFolderChangeAndNoMatch) {
    // The path is given without a closing slash and announced with one. A folder that does not
    // exist still raises its folder event, followed directly by finish.
    Recorder r = Run([&](TSearchCriteria& c) { c.Files.SetLocation(tree.Path("nowhere")); });
    EXPECT_EQ(r.events, (Strings{"begin", "folder nowhere/", "finish"}));
}

TEST_F(FindFileTest, DetailsOfAMatch) {
    std::time_t when = test::LocalTime(2021, 5, 4, 13, 14, 15);
    tree.File("data.bin", std::string(1536, 'z'), when);
    Recorder r = Run([&](TSearchCriteria& c) { c.Files.SetLocation(tree.Root()); });
    ASSERT_EQ(r.details.size(), 1u);
    const TFileDetails& d = r.details[0];
    EXPECT_EQ(d.Folder, tree.Root());
    EXPECT_EQ(d.Name, "data.bin");
    EXPECT_EQ(d.FileSize, 1536);
    EXPECT_TRUE(d.Attr & kAttrArchive);
    // ModifiedTime is already in local time, so decoding it gives back the fields passed to
    // LocalTime, with no zone pinned here.
    TDateTimeFields f = DecodeDateTime(d.ModifiedTime);
    EXPECT_EQ(f.Year, 2021);
    EXPECT_EQ(f.Month, 5);
    EXPECT_EQ(f.Day, 4);
    EXPECT_EQ(f.Hour, 13);
    EXPECT_EQ(f.Minute, 14);
    EXPECT_EQ(f.Second, 15);
}

TEST_F(FindFileTest, EntryTestsWithAndWithoutStat) {
    tree.File("small.txt", "12");
    tree.File("big.txt", std::string(5000, 'x'));
    tree.File("dir.d/x.txt", "1");
    tree.Symlink("link.txt", "small.txt");
    tree.Symlink("dangling", "nothing-here");
    tree.Fifo("pipe");
    struct Case {
        const char* what;
        std::function<void(TSearchCriteria&)> setup;
        Strings matches;
    };
    const Case cases[] = {
        {"size bound (needs stat)", [](TSearchCriteria& c) { c.Size.Min = 100; }, {"big.txt"}},
        {"folders only",
         [](TSearchCriteria& c) {
             c.Attributes.Clear();
             c.Attributes.SetStatus(kAttrDirectory, fsSet);
         },
         {"dir.d"}},
        {"links only",
         [](TSearchCriteria& c) {
             c.Attributes.Clear();
             // A link is judged as itself: the dangling one is found although its target does not
             // exist.
             c.Attributes.SetStatus(kAttrReparsePoint, fsSet);
         },
         {"dangling", "link.txt"}},
        {"devices (FIFO) only",
         [](TSearchCriteria& c) {
             c.Attributes.Clear();
             c.Attributes.SetStatus(kAttrDevice, fsSet);
         },
         {"pipe"}},
        {"read-only bit needs a stat",
         [](TSearchCriteria& c) {
             c.Attributes.Clear();
             c.Attributes.SetStatus(kAttrReadonly, fsSet);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // DetailsWanted must not change what matches: with it off, the engine still has to fetch
        // the size or permissions that a criterion needs.
        for (bool details : {true, false}) {
            Recorder r(tree);
            TFindFile engine;
            engine.DetailsWanted = details;
            engine.Criteria().Files.SetLocation("<" + tree.Root());
            c.setup(engine.Criteria());
            r.Attach(engine);
            engine.Execute();
            EXPECT_EQ(Sorted(r.Matches()), Sorted(c.matches)) << "details " << details;
        }
    }
}

TEST_F(FindFileTest, ContentTestSkipsFifosInsteadOfBlocking) {
    tree.File("yes.txt", "needle here");
    tree.File("no.txt", "nothing");
    tree.Fifo("pipe.txt");
    // Opening a FIFO for reading normally blocks until a writer appears. With csoNegate the pipe
    // must not count as a file that lacks the phrase either, so just no.txt is left.
    for (TContentSearchOptions options : {TContentSearchOptions(0), TContentSearchOptions(csoNegate)}) {
        Recorder r = Run([&](TSearchCriteria& c) {
            c.Files.SetLocation(tree.Root());
            c.Attributes.Clear();
            c.Content.SetPhrase("needle");
            c.Content.Options = options;
        });
        EXPECT_EQ(r.Matches(), Strings{options ? "no.txt" : "yes.txt"});
    }
}

TEST_F(FindFileTest, UnreadableFolderIsReportedAndSkipped) {
    tree.File("locked/secret.txt");
    tree.File("open/plain.txt");
    tree.Unreadable("locked");
    // The superuser is not held back by permission bits, so the search runs without privileges.
    // The lambda gives its verdict as a number, 0 for success, and the check is made outside it.
    int result = test::RunUnprivileged([&] {
        Recorder r = Run([&](TSearchCriteria& c) { c.Files.SetLocation(tree.Root()); });
        Strings folders = Sorted(r.Folders());
        bool ok = r.Matches() == Strings{"open/plain.txt"} && folders == Strings{"", "locked/", "open/"};
        return ok ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(FindFileTest, PseudoFileSystemsBelowTheTargetAreNotEntered) {
    tree.File("real.txt");
    tree.Symlink("proc", "/proc");
    Recorder r = Run([&](TSearchCriteria& c) {
        c.Files.SetLocation(tree.Root());
        // With no attribute exclusions the link itself is listed, so the test can tell listing
        // proc from entering it: the folder log must hold the root alone.
        c.Attributes.Clear();
    });
    EXPECT_EQ(Sorted(r.Matches()), (Strings{"proc", "real.txt"}));
    EXPECT_EQ(r.Folders(), Strings{""});
}

TEST_F(FindFileTest, SymlinkLoopEndsWithFolderVisits) {
    tree.File("a/one.txt");
    tree.Symlink("a/back", "..");  // back to the root
    tree.Symlink("again", "a");    // the same folder by a second path
    // The four modes pair two choices: even modes ignore junctions, and modes 2 and 3 pass the
    // engine to Enter. Mode 1, for example, follows junctions and passes null.
    for (int mode = 0; mode < 4; ++mode) {
        const bool ignoreJunctions = mode % 2 == 0;
        const bool byIdentity = mode >= 2;  // the engine's open folder, or the final path
        SCOPED_TRACE(mode);
        TFolderVisits visits;
        Strings matches;
        TFindFile engine;
        engine.Criteria().Files.SetLocation(tree.Root());
        engine.OnFolderChange = [&](TFindFile& sender, const std::string& folder, TFolderIgnore& ignore) {
            // Enter records the folder and gives the answer in one step. With ignoreJunctions, a
            // folder met by a second path gets an answer that keeps its entries from being listed
            // again.
            ignore = visits.Enter(folder, ignoreJunctions, byIdentity ? &sender : nullptr).Answer;
        };
        engine.OnFileMatch = [&](TFindFile&, const TFileDetails& d) { matches.push_back(d.Folder + d.Name); };
        int depthLimit = 0;
        if (!ignoreJunctions) {
            // Walking again is what the user asked for; the path length ends it. Keep it short here.
            engine.Criteria().Files.SetMaxLevel(6);
            depthLimit = 6;
        }
        visits.Clear();
        engine.Execute();
        // The count is of distinct folders, so a/back/, again/ and the deeper repeats add nothing,
        // even in the modes that walk them again.
        EXPECT_EQ(visits.FolderCount(), 2);  // the root and "a", each once
        if (ignoreJunctions) {
            // Listed once, under whichever of the two paths the walk met first.
            ASSERT_EQ(matches.size(), 1u);
            EXPECT_TRUE(matches[0] == tree.Path("a/one.txt") || matches[0] == tree.Path("again/one.txt"));
        } else {
            EXPECT_GT(matches.size(), 1u);
            EXPECT_GT(depthLimit, 0);
        }
    }
}

TEST_F(FindFileTest, ThreadedAndUnthreadedRunsReportTheSameEvents) {
    for (int i = 0; i < 5; ++i) tree.File("d" + std::to_string(i) + "/f" + std::to_string(i) + ".txt", "x");
    tree.File("top.txt");
    Recorder unthreaded(tree);
    {
        TFindFile engine;
        engine.Criteria().Files.SetLocation(tree.Root());
        unthreaded.Attach(engine);
        engine.Execute();
    }
    TEventLoop loop;
    Recorder threaded(tree);
    TFindFile engine(&loop);
    engine.Threaded = true;
    engine.Criteria().Files.SetLocation(tree.Root());
    threaded.Attach(engine);
    // Keeps the recorder's handler so that the wrapper can log first and then quit; Quit is what
    // lets loop.Run return.
    auto finish = engine.OnSearchFinish;
    engine.OnSearchFinish = [&](TFindFile& e) {
        finish(e);
        loop.Quit();
    };
    engine.Execute();
    loop.Run();
    EXPECT_EQ(threaded.events, unthreaded.events);
    EXPECT_EQ(threaded.finishThread, std::this_thread::get_id());
    EXPECT_FALSE(threaded.finishBusy);
}

TEST_F(FindFileTest, AbortWhileThreadedFinishesOnceOnTheOwningThread) {
    tree.File("a/1.txt");
    tree.File("b/2.txt");
    TEventLoop loop;
    Recorder r(tree);
    TFindFile engine(&loop);
    engine.Threaded = true;
    engine.Criteria().Files.SetLocation(tree.Root());
    r.Attach(engine);
    std::promise<void> entered, release;
    auto releaseFuture = release.get_future();
    bool first = true;
    engine.OnFolderChange = [&](TFindFile&, const std::string& folder, TFolderIgnore&) {
        r.events.push_back("folder " + r.Rel(folder));
        // set_value throws when called twice on one promise, so just the first folder signals and
        // waits.
        if (first) {
            first = false;
            entered.set_value();
            releaseFuture.wait();
        }
    };
    auto finish = engine.OnSearchFinish;
    engine.OnSearchFinish = [&](TFindFile& e) {
        finish(e);
        loop.Quit();
    };

    engine.Abort();  // idle: nothing
    EXPECT_FALSE(engine.Aborted());
    engine.Execute();
    // From here the walk is known to be inside the first folder handler, so Busy, the second
    // Execute and Abort all meet a running search, not one that may have ended.
    entered.get_future().wait();
    EXPECT_TRUE(engine.Busy());
    engine.Execute();  // ignored while busy
    // Abort must return without waiting for the walk, which is held in the handler until release
    // is set on the next line.
    engine.Abort();
    release.set_value();
    loop.Run();
    // Delivers whatever is still queued, so that a second finish event would be counted below.
    loop.ProcessPending();

    EXPECT_EQ(r.finishes, 1);
    EXPECT_EQ(r.finishThread, std::this_thread::get_id());
    EXPECT_TRUE(r.finishAborted);
    EXPECT_FALSE(r.finishBusy);
    EXPECT_TRUE(r.Matches().empty());
    EXPECT_EQ(r.events, (Strings{"begin", "folder ", "finish"}));
    EXPECT_TRUE(engine.Aborted());  // kept until the next start
}

TEST_F(FindFileTest, DestroyingABusyEngineWaitsAndRaisesNoFinish) {
    // Fifty folders make it likely that the walk is still going when the engine is destroyed at
    // the end of the block. The loop is declared outside, so it outlives the engine.
    for (int i = 0; i < 50; ++i) tree.File("d" + std::to_string(i) + "/x.txt");
    TEventLoop loop;
    int finishes = 0;
    {
        TFindFile engine(&loop);
        engine.Threaded = true;
        engine.Criteria().Files.SetLocation(tree.Root());
        engine.OnSearchFinish = [&](TFindFile&) { ++finishes; };
        engine.Execute();
    }
    loop.ProcessPending();  // a finish task still queued must find the engine gone
    EXPECT_EQ(finishes, 0);
}

TEST_F(FindFileTest, CallerMayChangeCriteriaWhileASearchRuns) {
    tree.File("keep.txt");
    TEventLoop loop;
    TFindFile engine(&loop);
    engine.Threaded = true;
    engine.Criteria().Files.SetLocation(tree.Root());
    engine.Criteria().Files.SetFileName("*.txt");
    Strings matches;
    std::promise<void> go;
    auto goFuture = go.get_future();
    // Once go is set, further waits return at once, so the handler may run for more than one
    // folder.
    engine.OnFolderChange = [&](TFindFile&, const std::string&, TFolderIgnore&) { goFuture.wait(); };
    engine.OnFileMatch = [&](TFindFile&, const TFileDetails& d) { matches.push_back(d.Name); };
    engine.OnSearchFinish = [&](TFindFile&) { loop.Quit(); };
    engine.Execute();
    // The worker may not have looked at a single name yet. It must still use *.txt as it stood
    // when Execute was called, since *.none would match nothing.
    engine.Criteria().Files.SetFileName("*.none");
    go.set_value();
    loop.Run();
    EXPECT_EQ(matches, Strings{"keep.txt"});
}

// Helpers reading folders ahead (here at every folder, as on a cold disk) change nothing the walk
// reports, nor its order, with stats or without.
TEST(FindFilePrefetch, ReadingAheadKeepsTheWalkAsItIs) {
    test::TempTree tree;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 4; ++j)
            tree.File("f" + std::to_string(i) + "/g" + std::to_string(j) + "/x.txt", "x");
    tree.File(".hidden/h.txt", "h");
    tree.Symlink("link", "f1");
    for (const bool details : {false, true}) {
        SCOPED_TRACE(details ? "with stats" : "names only");
        const auto run = [&](unsigned helpers) {
            TFindFile engine;
            engine.Criteria().Files.SetLocation(tree.Root());
            engine.Criteria().Attributes.Clear();
            engine.DetailsWanted = details;
            engine.ListingThreads = helpers;
            engine.ColdFolder = std::chrono::microseconds(0);
            Recorder recorder(tree);
            recorder.Attach(engine);
            engine.Execute();
            return recorder.events;
        };
        // The f and g folders alone give 60 folder events and 60 matches, as Clear lets folders
        // match, and their 48 files come on top, so the log is well past 100 entries.
        const Strings alone = run(1);
        EXPECT_GT(alone.size(), 100u);
        EXPECT_EQ(run(4), alone);
        EXPECT_EQ(run(0), alone);
    }
}

// Descriptors the process holds (each open folder is one).
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    // The iterator's own descriptor is counted too. It is there in each call, so a comparison of
    // two counts is not affected.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Folders the handler skips, levels and an abort give up what helpers read ahead below them: the walk
// reports what it reports alone, and every folder read ahead is closed again by the end.
TEST(FindFilePrefetch, GivingUpFoldersReadAheadChangesNothingAndClosesThem) {
    test::TempTree tree;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 2; ++k)
                tree.File(
                    "f" + std::to_string(i) + "/g" + std::to_string(j) + "/h" + std::to_string(k) + "/x.txt",
                    "x");
    struct Case {
        const char* Name;
        std::string Location;
        std::map<std::string, TFolderIgnore> Answers;
        int AbortAfterFolders = 0;  // 0: never
    };
    const Case cases[] = {
        {.Name = "answers",
         .Location = tree.Root(),
         .Answers = {{"f1/", fiJustThis},
                     {"f2/", fiThisAndSubfolders},
                     {"f3/g1/", fiJustSubfolders},
                     {"f4/g0/", fiThisAndSubfolders}}},
        {.Name = "two levels", .Location = "2>" + tree.Root()},
        {.Name = "levels two to three", .Location = "3-2>" + tree.Root()},
        {.Name = "abort", .Location = tree.Root(), .AbortAfterFolders = 20},
    };
    const std::size_t before = OpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto run = [&](unsigned helpers) {
            TFindFile engine;
            engine.Criteria().Files.SetLocation(c.Location);
            engine.ListingThreads = helpers;
            engine.ColdFolder = std::chrono::microseconds(0);
            Recorder recorder(tree);
            recorder.answers = c.Answers;
            recorder.Attach(engine);
            if (c.AbortAfterFolders != 0) {
                auto folderChange = engine.OnFolderChange;
                // folderChange is copied into the lambda because it is a local of this block and
                // is gone before Execute runs; a reference to it would dangle.
                engine.OnFolderChange = [&, folderChange](TFindFile& sender, const std::string& folder,
                                                          TFolderIgnore& ignore) {
                    folderChange(sender, folder, ignore);
                    // The recorder has already logged the current folder, so the count includes
                    // it. Equality makes the abort fire once, at the twentieth folder event.
                    if (recorder.Folders().size() == static_cast<std::size_t>(c.AbortAfterFolders))
                        sender.Abort();
                };
            }
            engine.Execute();
            return recorder.events;
        };
        const Strings alone = run(1);
        EXPECT_GT(alone.size(), 5u);
        EXPECT_EQ(run(8), alone);
        // The engines are local to run and destroyed by now, so a folder still held open would
        // raise the count.
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

}  // namespace
}  // namespace corvid

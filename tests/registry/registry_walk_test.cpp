/*
 * Runs registry searches over small prefixes written to a temporary folder and checks which keys
 * are listed, in what order and with what times. A loader turns the files into a registry, and
 * RunRegistrySearch walks one hive of it, reporting through hooks: OnVisit names the key whose
 * subkeys come next, OnYield runs for each subkey before it is listed, and OnHits takes the hits
 * in batches. Without OnHits the hits stay in the result. The tests use OnYield as a clock, to
 * cancel, throw or change the search text at an exact key.
 */
#include "registry/registry_walk.h"

#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>
#include <thread>

#include "tests/registry/reg_fixture.h"
#include "tests/registry/scoped_zone.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

// Loads the default prefix before each test and pins the zone to UTC, because hit times are shown
// as local time.
class RegistryWalk : public ::testing::Test {
  protected:
    void SetUp() override { m_registry = m_loader.Load(test::WritePrefix(m_tree)); }

    // Each call has its own cancel request that nobody sets; tests that cancel call
    // RunRegistrySearch directly.
    TRegWalkResult Search(THive hive, TRegSearchRequest request, const TRegWalkHooks& hooks = {}) {
        TRegCancel cancel;
        return RunRegistrySearch(*m_registry, hive, request, cancel, hooks);
    }
    // Copies the paths into strings, since a hit's KeyPath is a view into its list. That lets a
    // caller pass the hits of a temporary result.
    static Strings Paths(const TRegHits& hits) {
        Strings paths;
        for (std::size_t i = 0; i < hits.Size(); ++i) paths.emplace_back(hits[i].KeyPath);
        return paths;
    }

    test::ScopedZone m_zone{"UTC0"};
    test::TempTree m_tree;
    TRegistryLoader m_loader;
    std::shared_ptr<const TRegistry> m_registry;
};

// A parent comes before its subkeys, and siblings keep the order of the fixture's lines, not the
// alphabet: below Wow6432Node, the nested Wow6432Node precedes Classes. Keys such as Software,
// which have no line of their own, count too. Other tests use positions in this list, so a key
// added to the fixture shifts their indexes.
const Strings kMachineInWalkOrder = {
    "HKEY_LOCAL_MACHINE\\Software",
    "HKEY_LOCAL_MACHINE\\Software\\Classes",
    "HKEY_LOCAL_MACHINE\\Software\\Classes\\.txt",
    "HKEY_LOCAL_MACHINE\\Software\\Classes\\txtfile",
    "HKEY_LOCAL_MACHINE\\Software\\Classes\\txtfile\\shell",
    "HKEY_LOCAL_MACHINE\\Software\\Classes\\txtfile\\shell\\open",
    "HKEY_LOCAL_MACHINE\\Software\\Classes\\txtfile\\shell\\open\\command",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node",
    // Examined, but nothing below it is (Hidden is not listed).
    "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Wow6432Node",
    // A link key: examined, never descended into (its target's keys would come twice).
    "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Classes",
    "HKEY_LOCAL_MACHINE\\System",
    "HKEY_LOCAL_MACHINE\\System\\ControlSet001",
    "HKEY_LOCAL_MACHINE\\System\\ControlSet001\\Hardware Profiles",
    "HKEY_LOCAL_MACHINE\\System\\ControlSet001\\Hardware Profiles\\Current",
    "HKEY_LOCAL_MACHINE\\System\\ControlSet001\\Hardware Profiles\\Current\\Software",
    "HKEY_LOCAL_MACHINE\\System\\ControlSet001\\Hardware Profiles\\Current\\Software\\Fonts",
    "HKEY_LOCAL_MACHINE\\System\\ControlSet001\\Services",
    "HKEY_LOCAL_MACHINE\\System\\ControlSet001\\Services\\Tcpip",
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet",
};

TEST_F(RegistryWalk, EveryKeyOnceInPreOrderWithoutTheRoot) {
    TRegWalkResult r = Search(THive::LocalMachine, {});
    EXPECT_EQ(Paths(r.Hits), kMachineInWalkOrder);
    // An empty request matches every key examined, so the two counts agree.
    EXPECT_EQ(r.KeysExamined, kMachineInWalkOrder.size());
    EXPECT_EQ(r.HitCount, r.Hits.Size());
    EXPECT_FALSE(r.Cancelled);
    EXPECT_TRUE(r.Error.empty());

    struct Case {
        THive Hive;
        Strings Paths;
    };
    // These roots show parts of other trees: HKEY_CLASSES_ROOT lists the machine's
    // Software\Classes, without the user's .cvq, and HKEY_CURRENT_CONFIG lists what lies below
    // ControlSet001\Hardware Profiles\Current.
    const Case cases[] = {
        {.Hive = THive::ClassesRoot,
         .Paths = {"HKEY_CLASSES_ROOT\\.txt", "HKEY_CLASSES_ROOT\\txtfile",
                   "HKEY_CLASSES_ROOT\\txtfile\\shell", "HKEY_CLASSES_ROOT\\txtfile\\shell\\open",
                   "HKEY_CLASSES_ROOT\\txtfile\\shell\\open\\command"}},
        {.Hive = THive::CurrentConfig,
         .Paths = {"HKEY_CURRENT_CONFIG\\Software", "HKEY_CURRENT_CONFIG\\Software\\Fonts"}},
        {.Hive = THive::Users,
         .Paths = {"HKEY_USERS\\.Default", "HKEY_USERS\\.Default\\Control Panel",
                   "HKEY_USERS\\.Default\\Control Panel\\Colors", "HKEY_USERS\\S-1-5-21-1-2-3-1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(HiveName(c.Hive)));
        Strings paths = Paths(Search(c.Hive, {}).Hits);
        // The user's own tree follows the SID key, so four rows are compared. The min keeps resize
        // from padding a shorter list with empty strings.
        if (c.Hive == THive::Users) paths.resize(std::min<std::size_t>(paths.size(), 4));
        EXPECT_EQ(paths, c.Paths);
    }
}

TEST_F(RegistryWalk, HitsCarryTheKeysTime) {
    TRegWalkResult r = Search(THive::LocalMachine, {});
    // Indexes up to 11 are read below.
    ASSERT_GE(r.Hits.Size(), 12u);
    // Implied keys take the time of their first stored descendant.
    EXPECT_EQ(r.Hits[0].Time, UnixSecondsToRegTime(test::UtcSeconds(2011, 1, 1)));
    EXPECT_EQ(HitTimeText(r.Hits[0]), "01 Jan 2011 00:00:00");
    EXPECT_EQ(HitTimeText(r.Hits[10]), "31 Dec 2011 23:59:59");
    EXPECT_EQ(r.Hits[10].KeyPath, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(HitTimeText(r.Hits[11]), "01 Jan 2012 00:00:00");
    EXPECT_EQ(r.Hits[11].Kind, TRegHitKind::Key);

    // The text follows the zone and the month names it is shown with, not those of the search.
    test::ScopedZone cet("CET-1CEST,M3.5.0,M10.5.0/3");
    const TMonthNames german = {"Jan.", "Feb.", "M\u00e4rz", "Apr.", "Mai",  "Juni",
                                "Juli", "Aug.", "Sep.",      "Okt.", "Nov.", "Dez."};
    // The POSIX zone "CET-1" lies one hour east of UTC, so midnight shows as 01:00. Hits[6] was
    // written on 15 June at 08:00 UTC, when summer time adds two hours, giving 10:00.
    EXPECT_EQ(HitTimeText(r.Hits[0], german), "01 Jan. 2011 01:00:00");
    // A key written in June shows summer time, whenever the search runs.
    EXPECT_EQ(HitTimeText(r.Hits[6], german), "15 Juni 2010 10:00:00");
}

TEST_F(RegistryWalk, CancelFiveLevelsDeepEndsTheWholeRun) {
    // Cancel is pressed while the walk examines the subkeys of ...\txtfile\shell\open (five levels
    // below the root): the key in hand is not listed and no other key after it.
    const std::string deep = "HKEY_LOCAL_MACHINE\\Software\\Classes\\txtfile\\shell\\open";
    TRegCancel cancel;
    std::string visiting;
    std::size_t yieldsAfterCancel = 0;
    TRegWalkHooks hooks;
    hooks.OnVisit = [&](std::string_view path) { visiting = path; };
    // The check comes before the Cancel call, so the yield that makes the request is not counted,
    // but any later one would be.
    hooks.OnYield = [&] {
        if (cancel.Requested()) ++yieldsAfterCancel;
        if (visiting == deep) cancel.Cancel();
    };
    TRegHits delivered;
    hooks.OnHits = [&](TRegHits&& batch) { delivered.Append(batch); };
    TRegWalkResult r = RunRegistrySearch(*m_registry, THive::LocalMachine, {}, cancel, hooks);
    EXPECT_TRUE(r.Cancelled);
    // Six keys from Software down to open were listed before the request; command, the key in
    // hand, is dropped.
    EXPECT_EQ(Paths(delivered), Strings(kMachineInWalkOrder.begin(), kMachineInWalkOrder.begin() + 6));
    EXPECT_EQ(r.HitCount, 6u);
    EXPECT_EQ(yieldsAfterCancel, 0u);  // no enclosing visit goes on to another subkey
    EXPECT_TRUE(cancel.Requested());

    // The request stays until its owner clears it: a Cancel made before a run (while the registry
    // loads) ends that run at its first key.
    TRegWalkResult early = RunRegistrySearch(*m_registry, THive::LocalMachine, {}, cancel, {});
    EXPECT_TRUE(early.Cancelled);
    EXPECT_EQ(early.Hits.Size(), 0u);
    cancel.Clear();
    TRegWalkResult again = RunRegistrySearch(*m_registry, THive::LocalMachine, {}, cancel, {});
    EXPECT_FALSE(again.Cancelled);
    EXPECT_EQ(again.Hits.Size(), kMachineInWalkOrder.size());
}

TEST_F(RegistryWalk, WorkerThreadHandsHitsOverInOrderedBatches) {
    TRegWalkOptions options;
    // The 24 keys cannot fit in fewer than five batches of this size, so the order across batches
    // is tested as well.
    options.BatchSize = 5;
    std::vector<TRegHits> batches;
    std::vector<std::size_t> sizes;
    TRegWalkHooks hooks;
    hooks.OnHits = [&](TRegHits&& batch) {
        sizes.push_back(batch.Size());
        batches.push_back(std::move(batch));
    };
    TRegCancel cancel;
    TRegWalkResult r;
    {
        // A registry of its own, gone before the batches are read: they hold their own texts.
        TRegistryLoader loader;
        std::shared_ptr<const TRegistry> registry = loader.Load(m_tree.Path("prefix"));
        // The thread uses the registry and r by reference, so the join has to come before the
        // block ends and before r is read.
        std::thread worker(
            [&] { r = RunRegistrySearch(*registry, THive::LocalMachine, {}, cancel, hooks, options); });
        worker.join();
    }
    EXPECT_TRUE(r.Hits.Empty());  // handed over, not kept
    TRegHits delivered;
    for (const TRegHits& batch : batches) delivered.Append(batch);
    EXPECT_EQ(Paths(delivered), kMachineInWalkOrder);
    for (std::size_t s : sizes) EXPECT_LE(s, 5u);
    EXPECT_EQ(r.HitCount, delivered.Size());
}

TEST_F(RegistryWalk, AFailureEndsTheRunWithTheHitsFoundSoFar) {
    int examined = 0;
    TRegWalkHooks hooks;
    TRegHits delivered;
    hooks.OnHits = [&](TRegHits&& batch) { delivered.Append(batch); };
    hooks.OnYield = [&] {
        // Thrown at the eighth key, Software\Microsoft, before it is listed, so seven hits remain.
        // The run must catch the exception, put its text in Error and still hand over the hits it
        // holds.
        if (++examined == 8) throw std::runtime_error("the value vanished while it was read");
    };
    TRegWalkResult r = Search(THive::LocalMachine, {}, hooks);
    EXPECT_EQ(r.Error, "the value vanished while it was read");
    EXPECT_FALSE(r.Cancelled);
    EXPECT_EQ(Paths(delivered), Strings(kMachineInWalkOrder.begin(), kMachineInWalkOrder.begin() + 7));
}

TEST_F(RegistryWalk, LiveTextEmptiedDuringAValueRunListsEveryFurtherKey) {
    TRegLiveOptions live;
    // The request carries just the mode; the text to look for comes from the live options, which
    // are consulted again as the walk goes on.
    live.Set("Content Type", false, false);
    TRegSearchRequest request;
    request.Mode = TRegSearchMode::ValueName;
    int examined = 0;
    TRegWalkHooks hooks;
    hooks.OnYield = [&] {
        // The fifth key is txtfile\shell\open\command. The text is emptied before that key is
        // matched, so it is listed as a key, while the three keys before it have no "Content Type"
        // value and give nothing.
        if (++examined == 5) live.SetText("");
    };
    TRegCancel cancel;
    TRegWalkResult r = RunRegistrySearch(*m_registry, THive::ClassesRoot, request, cancel, hooks, {}, &live);
    ASSERT_EQ(r.Hits.Size(), 2u);
    EXPECT_EQ(r.Hits[0].KeyPath, "HKEY_CLASSES_ROOT\\.txt");
    EXPECT_EQ(r.Hits[0].Kind, TRegHitKind::ValueName);
    EXPECT_EQ(r.Hits[0].ValueName, "Content Type");
    EXPECT_EQ(r.Hits[0].ValueType, kRegSz);
    // A hit of the key itself, with no value.
    EXPECT_EQ(r.Hits[1].Kind, TRegHitKind::Key);
    EXPECT_EQ(HitExtra(r.Hits[1]), "");
    EXPECT_EQ(r.Hits[1].KeyPath, "HKEY_CLASSES_ROOT\\txtfile\\shell\\open\\command");
}

TEST(RegistryWalkEdges, GuardsEmptyHivesAndHashKeys) {
    test::ScopedZone zone("UTC0");
    test::TempTree tree;
    // Only Child is stored, with no seconds on its line. Its parent is implied and takes the same
    // zero time, and the #### must stay part of the name.
    std::string system = test::RegHeader("REGISTRY\\\\Machine") + "[Odd####Name\\\\Child]\n";
    TRegistryLoader loader;
    auto r = loader.Load(test::WritePrefix(tree, system, "", ""));
    TRegCancel cancel;
    TRegWalkResult hits = RunRegistrySearch(*r, THive::LocalMachine, {}, cancel, {});
    ASSERT_EQ(hits.Hits.Size(), 2u);
    // The zero time (no seconds on the line) is 1 January 1601.
    EXPECT_EQ(HitTimeText(hits.Hits[0]), "01 Jan 1601 00:00:00");
    EXPECT_EQ(hits.Hits[0].KeyPath, "HKEY_LOCAL_MACHINE\\Odd####Name");
    EXPECT_EQ(hits.Hits[1].KeyPath, "HKEY_LOCAL_MACHINE\\Odd####Name\\Child");

    // Hives whose files are missing or hold nothing list nothing, and say where they looked.
    std::string visited;
    TRegWalkHooks hooks;
    hooks.OnVisit = [&](std::string_view p) { visited = p; };
    TRegWalkResult empty = RunRegistrySearch(*r, THive::CurrentUser, {}, cancel, hooks);
    EXPECT_TRUE(empty.Hits.Empty());
    // The root is visited even with no subkeys, though it is never listed as a hit.
    EXPECT_EQ(visited, "HKEY_CURRENT_USER");
    EXPECT_EQ(empty.LastVisitedPath, "HKEY_CURRENT_USER");
}

}  // namespace
}  // namespace corvid

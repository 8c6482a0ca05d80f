#include "registry/registry_walk.h"

#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>
#include <thread>

#include "registry/result_record.h"
#include "tests/registry/reg_fixture.h"
#include "tests/registry/scoped_zone.h"

namespace corvid {
namespace {

using Strings = std::vector<std::string>;

class RegistryWalk : public ::testing::Test {
  protected:
    void SetUp() override { m_registry = m_loader.Load(test::WritePrefix(m_tree)); }

    TRegWalkResult Search(THive hive, TRegSearchRequest request, const TRegWalkHooks& hooks = {}) {
        TRegCancel cancel;
        return RunRegistrySearch(*m_registry, hive, request, cancel, hooks);
    }
    static Strings Paths(const Strings& records) {
        Strings paths;
        for (const std::string& r : records) paths.emplace_back(SplitRecord(r).KeyName);
        return paths;
    }

    test::ScopedZone m_zone{"UTC0"};
    test::TempTree m_tree;
    TRegistryLoader m_loader;
    std::shared_ptr<const TRegistry> m_registry;
};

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
    EXPECT_EQ(Paths(r.Records), kMachineInWalkOrder);
    EXPECT_EQ(r.KeysExamined, kMachineInWalkOrder.size());
    EXPECT_EQ(r.RecordCount, r.Records.size());
    EXPECT_FALSE(r.Cancelled);
    EXPECT_TRUE(r.Error.empty());

    struct Case {
        THive Hive;
        Strings Paths;
    };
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
        Strings paths = Paths(Search(c.Hive, {}).Records);
        if (c.Hive == THive::Users) paths.resize(std::min<std::size_t>(paths.size(), 4));
        EXPECT_EQ(paths, c.Paths);
    }
}

TEST_F(RegistryWalk, RecordsCarryTheKeysLocalTime) {
    TRegWalkResult r = Search(THive::LocalMachine, {});
    ASSERT_GE(r.Records.size(), 12u);
    // Implied keys take the time of their first stored descendant.
    EXPECT_EQ(r.Records[0], "01 Jan 2011 00:00:00@@HKEY_LOCAL_MACHINE\\Software");
    EXPECT_EQ(r.Records[10],
              "31 Dec 2011 23:59:59@@HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(
        r.Records[11],
        "01 Jan 2012 00:00:00@@HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");

    test::ScopedZone cet("CET-1CEST,M3.5.0,M10.5.0/3");
    TRegWalkOptions german;
    german.Months = {"Jan.", "Feb.", "M\u00e4rz", "Apr.", "Mai",  "Juni",
                     "Juli", "Aug.", "Sep.",      "Okt.", "Nov.", "Dez."};
    TRegCancel cancel;
    TRegWalkResult g = RunRegistrySearch(*m_registry, THive::LocalMachine, {}, cancel, {}, german);
    EXPECT_EQ(g.Records[0], "01 Jan. 2011 01:00:00@@HKEY_LOCAL_MACHINE\\Software");
    // A key written in June shows summer time, whenever the search runs.
    EXPECT_EQ(SplitRecord(g.Records[6]).Time, "15 Juni 2010 10:00:00");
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
    hooks.OnYield = [&] {
        if (cancel.Requested()) ++yieldsAfterCancel;
        if (visiting == deep) cancel.Cancel();
    };
    Strings delivered;
    hooks.OnRecords = [&](Strings&& batch) { delivered.insert(delivered.end(), batch.begin(), batch.end()); };
    TRegWalkResult r = RunRegistrySearch(*m_registry, THive::LocalMachine, {}, cancel, hooks);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(Paths(delivered), Strings(kMachineInWalkOrder.begin(), kMachineInWalkOrder.begin() + 6));
    EXPECT_EQ(r.RecordCount, 6u);
    EXPECT_EQ(yieldsAfterCancel, 0u);  // no enclosing visit goes on to another subkey
    EXPECT_TRUE(cancel.Requested());

    // The next run starts afresh.
    TRegWalkResult again = RunRegistrySearch(*m_registry, THive::LocalMachine, {}, cancel, {});
    EXPECT_FALSE(again.Cancelled);
    EXPECT_EQ(again.Records.size(), kMachineInWalkOrder.size());
}

TEST_F(RegistryWalk, WorkerThreadHandsRecordsOverInOrderedBatches) {
    TRegWalkOptions options;
    options.BatchSize = 5;
    Strings delivered;
    std::vector<std::size_t> sizes;
    TRegWalkHooks hooks;
    hooks.OnRecords = [&](Strings&& batch) {
        sizes.push_back(batch.size());
        delivered.insert(delivered.end(), batch.begin(), batch.end());
    };
    TRegCancel cancel;
    TRegWalkResult r;
    std::thread worker(
        [&] { r = RunRegistrySearch(*m_registry, THive::LocalMachine, {}, cancel, hooks, options); });
    worker.join();
    EXPECT_TRUE(r.Records.empty());  // handed over, not kept
    EXPECT_EQ(Paths(delivered), kMachineInWalkOrder);
    for (std::size_t s : sizes) EXPECT_LE(s, 5u);
    EXPECT_EQ(r.RecordCount, delivered.size());
}

TEST_F(RegistryWalk, AFailureEndsTheRunWithTheRecordsFoundSoFar) {
    int examined = 0;
    TRegWalkHooks hooks;
    Strings delivered;
    hooks.OnRecords = [&](Strings&& batch) { delivered.insert(delivered.end(), batch.begin(), batch.end()); };
    hooks.OnYield = [&] {
        if (++examined == 8) throw std::runtime_error("the value vanished while it was read");
    };
    TRegWalkResult r = Search(THive::LocalMachine, {}, hooks);
    EXPECT_EQ(r.Error, "the value vanished while it was read");
    EXPECT_FALSE(r.Cancelled);
    EXPECT_EQ(Paths(delivered), Strings(kMachineInWalkOrder.begin(), kMachineInWalkOrder.begin() + 7));
}

TEST_F(RegistryWalk, LiveTextEmptiedDuringAValueRunListsEveryFurtherKey) {
    TRegLiveOptions live;
    live.Set("Content Type", false, false);
    TRegSearchRequest request;
    request.Mode = TRegSearchMode::ValueName;
    int examined = 0;
    TRegWalkHooks hooks;
    hooks.OnYield = [&] {
        if (++examined == 5) live.SetText("");
    };
    TRegCancel cancel;
    TRegWalkResult r = RunRegistrySearch(*m_registry, THive::ClassesRoot, request, cancel, hooks, {}, &live);
    ASSERT_EQ(r.Records.size(), 2u);
    EXPECT_EQ(SplitRecord(r.Records[0]).KeyName, "HKEY_CLASSES_ROOT\\.txt");
    EXPECT_EQ(SplitRecord(r.Records[0]).Extra, "Content Type");
    EXPECT_EQ(r.Records[1].find("####"), std::string::npos);
    EXPECT_EQ(SplitRecord(r.Records[1]).KeyName, "HKEY_CLASSES_ROOT\\txtfile\\shell\\open\\command");
}

TEST(RegistryWalkEdges, GuardsEmptyHivesAndHashKeys) {
    test::ScopedZone zone("UTC0");
    test::TempTree tree;
    std::string system = test::RegHeader("REGISTRY\\\\Machine") + "[Odd####Name\\\\Child]\n";
    TRegistryLoader loader;
    auto r = loader.Load(test::WritePrefix(tree, system, "", ""));
    TRegCancel cancel;
    TRegWalkResult hits = RunRegistrySearch(*r, THive::LocalMachine, {}, cancel, {});
    ASSERT_EQ(hits.Records.size(), 2u);
    // The zero time (no seconds on the line) is 1 January 1601.
    EXPECT_EQ(hits.Records[0], "01 Jan 1601 00:00:00@@HKEY_LOCAL_MACHINE\\Odd####Name");
    EXPECT_EQ(SplitRecord(hits.Records[1]).KeyName, "HKEY_LOCAL_MACHINE\\Odd");

    // Hives whose files are missing or hold nothing list nothing, and say where they looked.
    std::string visited;
    TRegWalkHooks hooks;
    hooks.OnVisit = [&](std::string_view p) { visited = p; };
    TRegWalkResult empty = RunRegistrySearch(*r, THive::CurrentUser, {}, cancel, hooks);
    EXPECT_TRUE(empty.Records.empty());
    EXPECT_EQ(visited, "HKEY_CURRENT_USER");
    EXPECT_EQ(empty.LastVisitedPath, "HKEY_CURRENT_USER");
}

}  // namespace
}  // namespace corvid

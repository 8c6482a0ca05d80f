// The actions on the copies, on real files: every rule of safety has a case in which a file changes
// between the search and the action, or at the last moment before the change, and must be skipped
// and left as it is.

#include "duplicates/dup_actions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

#include "duplicates/dup_action_texts.h"
#include "tests/duplicates/dup_scan.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"

namespace corvid {
namespace {

namespace fs = std::filesystem;

// Several blocks of the byte compare, the last one short.
std::string Bytes(char fill) {
    std::string bytes(700000, fill);
    for (std::size_t i = 0; i < bytes.size(); i += 4099) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}
const std::string kBytes = Bytes('x');
const std::string kOtherBytes = Bytes('y');  // the same size

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A member's stamp as a search would have taken it.
TFileStamp Seen(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return StampOf(st);
}

// What a path holds, to tell whether an action left it alone.
struct Snapshot {
    bool exists = false;
    mode_t type = 0;
    ino_t inode = 0;
    std::string bytes;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return {};
    return {true, st.st_mode & S_IFMT, st.st_ino, S_ISREG(st.st_mode) ? ReadWhole(path) : std::string()};
}

void SetModifiedNs(const std::string& path, std::int64_t ns) {
    const timespec times[2] = {{0, UTIME_OMIT}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

void Append(const std::string& path) {
    std::ofstream(path, std::ios::binary | std::ios::app) << 'z';
}

// Rewrites the file in place (the same inode) with other bytes of its size, and gives it back the
// modification time the search saw: only the bytes tell.
void RewriteKeepingTime(const std::string& path, std::int64_t seenNs) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << kOtherBytes;
    SetModifiedNs(path, seenNs);
}

void ReplaceWithCopy(const std::string& path, const std::string& bytes) {
    const std::string fresh = path + ".new";
    std::ofstream(fresh, std::ios::binary) << bytes;
    fs::rename(fresh, path);
}

bool LeftoverLinks(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".corvid-link-")) return true;
    return false;
}

// A tree with one group: "keep/f" (the kept file, by first-in keep/) and "copy/f".
// Public: the cases' changes, written as lambdas, reach into it.
class DupActionsTest : public testing::Test {
  public:
    DupActionsTest() : trashHome("XDG_DATA_HOME", tree.Dir("data")) {
        tree.File("keep/f", kBytes);
        tree.File("copy/f", kBytes);
        Search();
    }

    void Search() {
        members = test::ScanForDuplicates(tree.Root(), unread);
        kept = test::MemberEnding(members, "/keep/f");
        copy = test::MemberEnding(members, "/copy/f");
    }

    std::string KeptPath() const { return tree.Path("keep/f"); }
    std::string CopyPath() const { return tree.Path("copy/f"); }
    std::int64_t SeenNs(std::size_t member) const { return members[member].Seen.ModifiedNs; }

    // Runs the action with the kept file chosen by folder, collecting the steps.
    TActionSummary Run(TDupAction action, const std::function<void()>& atTheLastMoment = {},
                       bool dryRun = false) {
        TActionRequest request{.Action = action, .DryRun = dryRun};
        if (atTheLastMoment) request.BeforeChange = [&](std::size_t) { atTheLastMoment(); };
        steps.clear();
        return ApplyDupAction(members, SelectAllButOne(members, {TKeepRule::FirstIn, tree.Path("keep")}),
                              request, cancel, [&](const TActionStep& step) { steps.push_back(step); });
    }

    test::TempTree tree;
    test::ScopedEnv trashHome;  // the trash lies in the tree, on its device
    TDupMembers members;
    std::size_t kept = 0;
    std::size_t copy = 0;
    std::atomic<bool> cancel{false};
    std::vector<TActionStep> steps;
    // Search as the command does when only an action follows: a pair of one size comes unread.
    bool unread = false;
};

std::string ReasonName(TSkipReason r) {
    static const char* const kNames[] = {
        "None",         "Gone",           "NotAFile",    "Replaced", "SizeChanged",
        "TimeChanged",  "ContentDiffers", "KeptChanged", "LastCopy", "OtherFileSystem",
        "NotSupported", "Refused",        "Cancelled"};
    return kNames[static_cast<std::size_t>(r)];
}

TEST_F(DupActionsTest, ActsOnlyOnFilesThatAreStillWhatTheSearchRead) {
    ASSERT_EQ(members.size(), 2u);
    ASSERT_LT(kept, 2u);
    ASSERT_LT(copy, 2u);
    using Change = std::function<void(DupActionsTest&)>;
    struct Case {
        const char* name;
        Change between;          // after the search, before the action
        Change atTheLastMoment;  // after the checks and the byte compare, right before the change
        TSkipReason reason;      // None: done
        // When the pair came unread: its bytes were never known to be equal, so other bytes make
        // it no duplicate at all (neither done nor skipped).
        bool noDuplicateUnread = false;
    };
    const Case cases[] = {
        {.name = "unchanged", .reason = TSkipReason::None},
        {.name = "the copy grew",
         .between = [](DupActionsTest& t) { Append(t.CopyPath()); },
         .reason = TSkipReason::SizeChanged},
        {.name = "the copy was written (same size)",
         .between = [](DupActionsTest& t) { std::ofstream(t.CopyPath(), std::ios::trunc) << kOtherBytes; },
         .reason = TSkipReason::TimeChanged},
        {.name = "the copy holds other bytes of its size, with the time it had",
         .between = [](DupActionsTest& t) { RewriteKeepingTime(t.CopyPath(), t.SeenNs(t.copy)); },
         .reason = TSkipReason::ContentDiffers,
         .noDuplicateUnread = true},
        {.name = "the copy was replaced by a link to the kept file",
         .between =
             [](DupActionsTest& t) {
                 fs::remove(t.CopyPath());
                 fs::create_symlink(t.KeptPath(), t.CopyPath());
             },
         .reason = TSkipReason::NotAFile},
        {.name = "the copy was replaced by a folder",
         .between =
             [](DupActionsTest& t) {
                 fs::remove(t.CopyPath());
                 fs::create_directory(t.CopyPath());
             },
         .reason = TSkipReason::NotAFile},
        {.name = "the copy was replaced by an equal file",
         .between = [](DupActionsTest& t) { ReplaceWithCopy(t.CopyPath(), kBytes); },
         .reason = TSkipReason::Replaced},
        {.name = "the copy is gone",
         .between = [](DupActionsTest& t) { fs::remove(t.CopyPath()); },
         .reason = TSkipReason::Gone},
        {.name = "the kept file was deleted meanwhile",
         .between = [](DupActionsTest& t) { fs::remove(t.KeptPath()); },
         .reason = TSkipReason::KeptChanged},
        {.name = "the kept file was written since the search",
         .between = [](DupActionsTest& t) { Append(t.KeptPath()); },
         .reason = TSkipReason::KeptChanged},
        {.name = "the kept file was replaced by an equal file",
         .between = [](DupActionsTest& t) { ReplaceWithCopy(t.KeptPath(), kBytes); },
         .reason = TSkipReason::KeptChanged},
        {.name = "the kept file holds other bytes, with the time it had",
         .between = [](DupActionsTest& t) { RewriteKeepingTime(t.KeptPath(), t.SeenNs(t.kept)); },
         .reason = TSkipReason::ContentDiffers,
         .noDuplicateUnread = true},
        {.name = "the copy grew at the last moment",
         .atTheLastMoment = [](DupActionsTest& t) { Append(t.CopyPath()); },
         .reason = TSkipReason::SizeChanged},
        {.name = "the copy was replaced at the last moment",
         .atTheLastMoment = [](DupActionsTest& t) { ReplaceWithCopy(t.CopyPath(), kOtherBytes); },
         .reason = TSkipReason::Replaced},
        {.name = "the kept file was deleted at the last moment",
         .atTheLastMoment = [](DupActionsTest& t) { fs::remove(t.KeptPath()); },
         .reason = TSkipReason::KeptChanged},
        {.name = "the kept file was replaced at the last moment",
         .atTheLastMoment = [](DupActionsTest& t) { ReplaceWithCopy(t.KeptPath(), kOtherBytes); },
         .reason = TSkipReason::KeptChanged},
        {.name = "the kept file was written at the last moment",
         .atTheLastMoment = [](DupActionsTest& t) { Append(t.KeptPath()); },
         .reason = TSkipReason::KeptChanged},
    };
    for (const bool pairUnread : {false, true})
        for (const TDupAction action : {TDupAction::Delete, TDupAction::HardLink, TDupAction::Trash}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", action " + std::to_string(static_cast<int>(action)) +
                             (pairUnread ? ", the pair unread" : ""));
                unread = pairUnread;
                DupActionsTest& t = *this;
                // Each case on a fresh pair of files, searched again.
                fs::remove_all(tree.Path("keep"));
                fs::remove_all(tree.Path("copy"));
                tree.File("keep/f", kBytes);
                tree.File("copy/f", kBytes);
                Search();
                ASSERT_EQ(members.size(), 2u);
                EXPECT_EQ(members[0].Unread, pairUnread);
                if (c.between) c.between(t);
                Snapshot keptBefore = Take(KeptPath());
                Snapshot copyBefore = Take(CopyPath());
                const TActionSummary summary = Run(action, [&] {
                    if (!c.atTheLastMoment) return;
                    c.atTheLastMoment(t);
                    keptBefore = Take(KeptPath());
                    copyBefore = Take(CopyPath());
                });
                ASSERT_EQ(steps.size(), 1u);
                const TActionStep& step = steps[0];
                EXPECT_EQ(step.Member, copy);
                EXPECT_EQ(step.Kept, kept);
                const bool noDuplicate = pairUnread && c.noDuplicateUnread;
                EXPECT_EQ(step.NotDuplicate, noDuplicate);
                EXPECT_EQ(ReasonName(step.Reason), ReasonName(noDuplicate ? TSkipReason::None : c.reason))
                    << SkipReasonText(step).toStdString();
                EXPECT_EQ(step.Done, c.reason == TSkipReason::None);
                EXPECT_EQ(summary.Done + summary.Skipped + summary.NotDuplicates, 1u);
                EXPECT_EQ(summary.NotDuplicates, noDuplicate ? 1u : 0u);
                // The kept file is never touched.
                EXPECT_EQ(Take(KeptPath()), keptBefore);
                EXPECT_FALSE(LeftoverLinks(tree.Path("copy")));
                if (!step.Done) {
                    EXPECT_EQ(Take(CopyPath()), copyBefore);
                    EXPECT_EQ(summary.Freed, 0u);
                    continue;
                }
                EXPECT_EQ(summary.Freed, kBytes.size());
                const Snapshot after = Take(CopyPath());
                if (action == TDupAction::HardLink) {
                    EXPECT_EQ(after.inode, keptBefore.inode);
                    EXPECT_EQ(after.bytes, kBytes);
                } else {
                    EXPECT_FALSE(after.exists);
                }
                if (action == TDupAction::Trash) {
                    EXPECT_EQ(ReadWhole(tree.Path("data/Trash/files/f")), kBytes);
                }
                fs::remove_all(tree.Path("data/Trash"));
            }
        }
}

TEST_F(DupActionsTest, DryRunChecksAndComparesButChangesNothing) {
    const Snapshot copyBefore = Take(CopyPath());
    for (const TDupAction action :
         {TDupAction::Delete, TDupAction::HardLink, TDupAction::Trash, TDupAction::Reflink}) {
        SCOPED_TRACE(static_cast<int>(action));
        const TActionSummary summary = Run(
            action, [] { ADD_FAILURE() << "a dry run reached a change"; }, true);
        EXPECT_EQ(summary.Done, 1u);
        EXPECT_EQ(summary.Freed, kBytes.size());
        EXPECT_EQ(Take(CopyPath()), copyBefore);
        EXPECT_EQ(ActionSummaryLine(action, summary, true).contains("would"), true);
    }
    // A dry run compares the bytes too.
    RewriteKeepingTime(CopyPath(), SeenNs(copy));
    const TActionSummary summary = Run(TDupAction::HardLink, {}, true);
    EXPECT_EQ(summary.Done, 0u);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(ReasonName(steps[0].Reason), "ContentDiffers");
}

TEST_F(DupActionsTest, AHardLinkNamesWhatItChangedAtThePath) {
    ASSERT_EQ(chmod(CopyPath().c_str(), 0600), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(CopyPath().c_str(), 65534, 65534), 0);
    }
    SetModifiedNs(KeptPath(), SeenNs(kept) + 5);
    Search();
    Run(TDupAction::HardLink);
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_TRUE(steps[0].Done);
    const TMetadataChange change = LinkedChanges(steps[0]);
    EXPECT_TRUE(change.Permissions);
    EXPECT_EQ(change.Owner, root);
    EXPECT_TRUE(change.Modified);
    const std::string owner = root ? ", owner (0:0, was 65534:65534)" : "";
    EXPECT_EQ(LinkedChangesText(steps[0]),
              QString::fromStdString("now has the kept file's permissions (0644, was 0600)" + owner +
                                     " and modification time"));
}

// A list whose files already share an inode (a list reopened, or made before a hard link): the
// names of one file need no link, and deleting one leaves the file with the kept name.
TEST_F(DupActionsTest, NamesOfOneFileNeedNoLinkAndLoseNothing) {
    ASSERT_EQ(link(KeptPath().c_str(), tree.Path("copy/same").c_str()), 0);
    const auto member = [](const std::string& path) {
        return TDupMember{.Path = path, .Group = 0, .Seen = Seen(path)};
    };
    members = {member(KeptPath()), member(tree.Path("copy/same")), member(CopyPath())};
    kept = 0;
    Run(TDupAction::HardLink);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_TRUE(steps[0].Done);
    EXPECT_TRUE(steps[0].AlreadyOne);
    EXPECT_EQ(steps[0].Freed, 0u);
    EXPECT_TRUE(steps[1].Done);
    EXPECT_FALSE(steps[1].AlreadyOne);
    EXPECT_EQ(Take(CopyPath()).inode, Take(KeptPath()).inode);

    members = {member(KeptPath()), member(tree.Path("copy/same"))};
    const TActionSummary summary = Run(TDupAction::Delete);
    EXPECT_EQ(summary.Done, 1u);
    EXPECT_EQ(summary.Freed, 0u);
    EXPECT_FALSE(Take(tree.Path("copy/same")).exists);
    EXPECT_EQ(ReadWhole(KeptPath()), kBytes);
}

TEST_F(DupActionsTest, EveryFileOfAGroupSelectedKeepsTheFirst) {
    TDupSelection all{std::vector<bool>(members.size(), true), std::vector<bool>(members.size(), false)};
    steps.clear();
    const TActionSummary summary = ApplyDupAction(members, all, {.Action = TDupAction::Delete}, cancel,
                                                  [&](const TActionStep& step) { steps.push_back(step); });
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(ReasonName(steps[0].Reason), "LastCopy");
    EXPECT_EQ(steps[0].Member, 0u);
    EXPECT_TRUE(steps[1].Done);
    EXPECT_EQ(summary.Done, 1u);
    EXPECT_TRUE(Take(members[0].Path).exists);
    EXPECT_FALSE(Take(members[1].Path).exists);
}

// Files of one block and of several: a Cancel is seen between files, and within a comparison.
TEST_F(DupActionsTest, CancelStopsBetweenFilesAndLeavesEveryFileWhole) {
    for (const std::string& bytes : {std::string("small"), kBytes}) {
        SCOPED_TRACE(bytes.size());
        fs::remove_all(tree.Path("keep"));
        fs::remove_all(tree.Path("copy"));
        fs::remove_all(tree.Path("more"));
        tree.File("keep/f", bytes);
        for (int i = 0; i < 9; ++i) tree.File("more/f" + std::to_string(i), bytes);
        Search();
        ASSERT_EQ(members.size(), 10u);
        cancel = false;
        steps.clear();
        const TActionSummary summary =
            ApplyDupAction(members, SelectAllButOne(members, {TKeepRule::FirstIn, tree.Path("keep")}),
                           {.Action = TDupAction::HardLink}, cancel, [&](const TActionStep& step) {
                               steps.push_back(step);
                               if (steps.size() == 3) cancel = true;
                           });
        EXPECT_TRUE(summary.Cancelled);
        EXPECT_EQ(summary.Done, 3u);
        EXPECT_EQ(summary.Skipped, 6u);
        EXPECT_EQ(summary.SkippedFor[static_cast<std::size_t>(TSkipReason::Cancelled)], 6u);
        ASSERT_EQ(steps.size(), 9u);
        const ino_t keptInode = Take(KeptPath()).inode;
        for (const TActionStep& step : steps) {
            SCOPED_TRACE(members[step.Member].Path);
            const Snapshot now = Take(members[step.Member].Path);
            EXPECT_EQ(now.bytes, bytes);
            EXPECT_EQ(now.inode == keptInode, step.Done);
        }
        EXPECT_FALSE(LeftoverLinks(tree.Path("more")));
        EXPECT_TRUE(ActionSummaryLine(TDupAction::HardLink, summary, false).startsWith("Cancelled: 3 files"));
    }
}

// As root every folder is writable: the folder's refusal is shown by a user without that right.
TEST_F(DupActionsTest, AReadOnlyFolderRefusesAndLeavesTheFile) {
    ASSERT_EQ(chmod(tree.Path("copy").c_str(), 0555), 0);
    const Snapshot copyBefore = Take(CopyPath());
    for (const TDupAction action : {TDupAction::Delete, TDupAction::HardLink}) {
        SCOPED_TRACE(static_cast<int>(action));
        const int code = test::RunUnprivileged([&] {
            Run(action);
            if (steps.size() != 1) return 1;
            if (steps[0].Reason != TSkipReason::Refused) return 2;
            if (steps[0].Error != EACCES && steps[0].Error != EPERM) return 3;
            return Take(CopyPath()) == copyBefore ? 0 : 4;
        });
        EXPECT_EQ(code, 0);
    }
    chmod(tree.Path("copy").c_str(), 0755);
}

// A copy on another file system: no hard link reaches it, but it can be deleted.
TEST_F(DupActionsTest, FilesOnTwoFileSystems) {
    struct stat shm {};
    struct stat here {};
    if (stat("/dev/shm", &shm) != 0 || stat(tree.Root().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    char folder[] = "/dev/shm/corvid-dup-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string other = std::string(folder) + "/f";
    std::ofstream(other, std::ios::binary) << kBytes;
    const auto member = [](const std::string& path) {
        return TDupMember{.Path = path, .Group = 0, .Seen = Seen(path)};
    };
    members = {member(KeptPath()), member(other)};
    const std::uint64_t otherDevice = members[1].Seen.Identity.Device;
    EXPECT_NE(otherDevice, members[0].Seen.Identity.Device);
    Run(TDupAction::HardLink);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(ReasonName(steps[0].Reason), "OtherFileSystem");
    EXPECT_EQ(ReadWhole(other), kBytes);
    Run(TDupAction::Delete);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_TRUE(steps[0].Done);
    EXPECT_FALSE(Take(other).exists);
    fs::remove_all(folder);
}

// The stamp the actions check against is the look each checksum began with: a file written after it
// was read, even before the search ended, is no longer what was read.
TEST_F(DupActionsTest, AFileWrittenAfterItsChecksumIsSkipped) {
    // Writes the copy's time once its checksum is taken, while the search goes on.
    class TouchingReader final : public TChecksumReader {
      public:
        explicit TouchingReader(std::string path) : m_path(std::move(path)) {}
        std::optional<TFileChecksum> Read(const TReadRequest& file, const TReadProgress& progress) override {
            std::optional<TFileChecksum> sum = m_plain.Read(file, progress);
            if (file.Path == m_path) SetModifiedNs(m_path, 1'000'000'000);
            return sum;
        }

      private:
        TFileCrc32Reader m_plain;
        std::string m_path;
    };
    for (const std::string& bytes : {std::string("small"), kBytes}) {
        SCOPED_TRACE(bytes.size());
        tree.File("keep/f", bytes);
        tree.File("copy/f", bytes);
        TSearchCriteria criteria;
        SetDupStartupAttributes(criteria.Attributes);
        criteria.Files.SetFileName("*");
        criteria.Files.SetLocation(tree.Root());
        const TDupRecordCollection collected = CollectDupRecords(criteria, true, false);
        TouchingReader reader(CopyPath());
        TCompareCancel stop;
        members = DupMembers(collected.Records,
                             FindDuplicates(collected.Records, reader, {.KeepStamps = true}, stop));
        ASSERT_EQ(members.size(), 2u);
        Run(TDupAction::HardLink);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(ReasonName(steps[0].Reason), "TimeChanged");
        EXPECT_NE(Take(CopyPath()).inode, Take(KeptPath()).inode);
    }
}

// Threads besides the calling one act on other groups: the same files are linked, the same ones
// skipped, and the report keeps the groups' order.
TEST_F(DupActionsTest, HelpersDoWhatOneThreadDoesInTheSameOrder) {
    const auto run = [&](unsigned helpers) {
        fs::remove_all(tree.Path("keep"));
        fs::remove_all(tree.Path("copy"));
        for (int g = 0; g < 60; ++g) {
            // Small and large files, one to three copies, in folders of their own.
            const std::string bytes = (g % 5 == 0 ? kBytes : std::string("group ")) + std::to_string(g);
            tree.File("keep/" + std::to_string(g % 7) + "/f" + std::to_string(g), bytes);
            for (int c = 0; c <= g % 3; ++c)
                tree.File("copy/" + std::to_string(c) + "/f" + std::to_string(g), bytes);
        }
        Search();
        // Two files changed after the search: skipped whichever thread comes to them.
        Append(tree.Path("copy/0/f11"));
        RewriteKeepingTime(tree.Path("copy/1/f10"), SeenNs(test::MemberEnding(members, "copy/1/f10")));
        TActionRequest request{.Action = TDupAction::HardLink, .Helpers = helpers};
        std::vector<std::tuple<std::string, bool, std::string>> report;
        const TActionSummary summary = ApplyDupAction(
            members, SelectAllButOne(members, {TKeepRule::FirstIn, tree.Path("keep")}), request, cancel,
            [&](const TActionStep& step) {
                report.emplace_back(members[step.Member].Path, step.Done, ReasonName(step.Reason));
            });
        EXPECT_EQ(summary.Skipped, 2u);
        return report;
    };
    const auto alone = run(0);
    ASSERT_EQ(alone.size(), 120u);
    for (const unsigned helpers : {1u, 3u}) {
        SCOPED_TRACE(helpers);
        EXPECT_EQ(run(helpers), alone);
        EXPECT_EQ(Take(tree.Path("copy/2/f59")).inode, Take(tree.Path("keep/3/f59")).inode);
        EXPECT_NE(Take(tree.Path("copy/0/f11")).inode, Take(tree.Path("keep/4/f11")).inode);
        EXPECT_EQ(ReadWhole(tree.Path("copy/1/f10")), kOtherBytes);
        EXPECT_FALSE(LeftoverLinks(tree.Path("copy/0")));
    }
}

// The trash takes names as text: a name that is no valid UTF-8 would reach it as another name (which
// could be another file's), so it is refused.
TEST_F(DupActionsTest, TheTrashRefusesANameThatIsNoText) {
    fs::remove(CopyPath());
    const std::string odd = tree.File("copy/\xff\xfe", kBytes);
    tree.File("copy/\xef\xbf\xbd\xef\xbf\xbd", kBytes);  // what the name would read as
    Search();
    ASSERT_EQ(members.size(), 3u);
    Run(TDupAction::Trash);
    ASSERT_EQ(steps.size(), 2u);
    for (const TActionStep& step : steps) {
        SCOPED_TRACE(members[step.Member].Path);
        if (members[step.Member].Path == odd) {
            EXPECT_EQ(ReasonName(step.Reason), "Refused");
            EXPECT_EQ(step.Error, EILSEQ);
        } else {
            EXPECT_TRUE(step.Done);
        }
    }
    EXPECT_EQ(ReadWhole(odd), kBytes);
}

TEST(DupActionTexts, SummariesSayWhatWasDoneAndWhy) {
    TActionSummary summary{.Done = 4, .Skipped = 3, .Freed = 760000};
    summary.SkippedFor[static_cast<std::size_t>(TSkipReason::SizeChanged)] = 1;
    summary.SkippedFor[static_cast<std::size_t>(TSkipReason::TimeChanged)] = 1;
    summary.SkippedFor[static_cast<std::size_t>(TSkipReason::OtherFileSystem)] = 1;
    EXPECT_EQ(
        ActionSummaryLine(TDupAction::HardLink, summary, false),
        "4 files replaced by hard links, 3 skipped (2 changed since the search, 1 on another file system) · "
        "742 KB freed (760000 bytes)");
    EXPECT_EQ(ActionSummaryLine(TDupAction::Delete, {.Done = 1, .Freed = 10}, true),
              "1 file would be deleted · 10 bytes would be freed (10 bytes)");
    EXPECT_EQ(ActionSummaryLine(TDupAction::Trash, {.Done = 2, .Freed = 2048}, false),
              "2 files moved to the trash · 2.0 KB can be freed by emptying the trash (2048 bytes)");
    TActionStep refused{.Reason = TSkipReason::Refused, .Error = EACCES};
    EXPECT_EQ(SkipReasonText(refused), "Permission denied");
    refused.Detail = "No trash folder could take the entry";
    EXPECT_EQ(SkipReasonText(refused), "No trash folder could take the entry");
}

}  // namespace
}  // namespace corvid

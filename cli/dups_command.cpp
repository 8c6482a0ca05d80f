#include "cli/dups_command.h"

#include <signal.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "cli/json_line.h"
#include "duplicates/dup_action_texts.h"
#include "duplicates/dup_actions.h"
#include "duplicates/dup_collect.h"
#include "duplicates/dup_members.h"
#include "duplicates/dup_pipeline.h"
#include "duplicates/dup_reclaim.h"
#include "duplicates/dup_request.h"
#include "duplicates/dup_row.h"
#include "duplicates/dup_texts.h"
#include "duplicates/early_reader.h"
#include "platform/file_attributes.h"
#include "results/saved_list.h"

namespace corvid {
namespace {

constexpr const char* kPrefix = "corvid-seek dups: ";

// Ctrl-C during an action: the file being changed is finished (or left as it was), the rest is
// reported as not reached. A second Ctrl-C ends the program at once.
std::atomic<bool> g_interrupted{false};

extern "C" void OnInterrupt(int) {
    g_interrupted.store(true);
}

class TInterruptAsCancel {
  public:
    TInterruptAsCancel() {
        g_interrupted.store(false);
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &m_before);
    }
    ~TInterruptAsCancel() { ::sigaction(SIGINT, &m_before, nullptr); }
    TInterruptAsCancel(const TInterruptAsCancel&) = delete;
    TInterruptAsCancel& operator=(const TInterruptAsCancel&) = delete;
    const std::atomic<bool>& Flag() const { return g_interrupted; }

  private:
    struct sigaction m_before {};
};

const char* ActionWord(TDupAction action) {
    switch (action) {
        case TDupAction::Trash:
            return "trash";
        case TDupAction::Delete:
            return "delete";
        case TDupAction::HardLink:
            return "hardlink";
        case TDupAction::Reflink:
            return "reflink";
    }
    return "";
}

// Unread pairs (TDupMember::Unread) that the rule leaves alone: compared as a dry run compares, so
// that only equal ones count as groups. Returns how many of them are not known to be equal.
std::size_t ProbeUnreadPairsLeftAlone(const TDupMembers& members, const TDupSelection& selection) {
    TDupSelection probe{std::vector<bool>(members.size(), false), std::vector<bool>(members.size(), false)};
    bool any = false;
    for (const TGroupSpan& group : GroupSpans(members)) {
        if (!members[group.Begin].Unread || group.End - group.Begin != 2 || selection.Kept[group.Begin] ||
            selection.Kept[group.Begin + 1])
            continue;
        probe.Kept[group.Begin] = true;
        probe.Selected[group.Begin + 1] = true;
        any = true;
    }
    if (!any) return 0;
    const std::atomic<bool> never{false};
    const TActionSummary probed = ApplyDupAction(
        members, probe,
        {.Action = TDupAction::Delete, .DryRun = true, .Helpers = ActionHelpersForThisMachine()}, never);
    return probed.NotDuplicates + probed.Skipped;
}

struct TActionRun {
    bool AllDone = false;  // no file the action was asked for was skipped
    // Unread pairs found to be no duplicates, or not known to be: not counted as found.
    std::size_t PairsNotFound = 0;
};

// Does the action to each group's files but the kept one: "keep <path>" and "<action> <path>" records
// to `out`, the files skipped (and what a hard link changed) to `err`, then the summary.
TActionRun RunAction(const TDupsCommand& command, const TDupMembers& members, TOutputSink& out,
                     std::ostream& err) {
    const TDupSelection selection = SelectAllButOne(members, command.Keep);
    TActionRun run;
    run.PairsNotFound = ProbeUnreadPairsLeftAlone(members, selection);
    const TActionRequest request{
        .Action = *command.Action, .DryRun = command.DryRun, .Helpers = ActionHelpersForThisMachine()};
    const char terminator = command.NulSeparated ? '\0' : '\n';
    const std::string word = ActionWord(request.Action);
    std::size_t lastKept = members.size();
    std::string record;
    const auto write = [&](std::string_view what, const std::string& path) {
        record.assign(what);
        record += ' ';
        record += path;
        record += terminator;
        out.Write(record);
        out.EndRecord();
    };
    const TInterruptAsCancel interrupt;
    const TActionSummary summary =
        ApplyDupAction(members, selection, request, interrupt.Flag(), [&](const TActionStep& step) {
            const std::string& path = members[step.Member].Path;
            if (step.NotDuplicate) return;
            if (!step.Done) {
                err << kPrefix << "skipped " << OneLine(path) << ": " << SkipReasonText(step).toStdString()
                    << "\n";
                return;
            }
            if (step.Kept != lastKept) {
                write("keep", members[step.Kept].Path);
                lastKept = step.Kept;
            }
            write(word, path);
            if (request.Action == TDupAction::HardLink && !request.DryRun && !step.AlreadyOne) {
                const QString changes = LinkedChangesText(step);
                if (!changes.isEmpty())
                    err << kPrefix << OneLine(path) << ": " << changes.toStdString() << "\n";
            }
        });
    out.Flush();

    // The unread pairs left alone that differ were counted as not found, and are no groups.
    std::size_t leftAlone = 0;
    std::size_t unreadLeftAlone = 0;
    for (const TGroupSpan& group : GroupSpans(members))
        if (std::none_of(selection.Kept.begin() + static_cast<std::ptrdiff_t>(group.Begin),
                         selection.Kept.begin() + static_cast<std::ptrdiff_t>(group.End),
                         [](bool k) { return k; })) {
            ++leftAlone;
            if (members[group.Begin].Unread) ++unreadLeftAlone;
        }
    leftAlone -= std::min(unreadLeftAlone, run.PairsNotFound);
    run.PairsNotFound += summary.NotDuplicates;
    if (leftAlone > 0) {
        const bool firstIn = command.Keep.Rule == TKeepRule::FirstIn;
        err << kPrefix << leftAlone << " group(s) left alone: "
            << (firstIn ? "no file of theirs lies below " : "every file of theirs lies below ")
            << OneLine(command.Keep.Folder) << "\n";
    }
    err << ActionSummaryLine(request.Action, summary, request.DryRun).toStdString() << "\n";
    run.AllDone = summary.Skipped == 0;
    return run;
}

}  // namespace

int RunDupsCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err) {
    TDupsCommand command;
    std::string error;
    if (!ParseDupsArguments(args, command, error)) return ReportUsageError(err, "dups", error);
    if (command.Help) {
        out.Write(HelpText(DupsSyntax()));
        return 0;
    }

    // A location that cannot be searched is said and left out; the others are searched.
    const std::vector<std::string> badLocations = DropBadLocations(command.Criteria.Files);
    for (const std::string& problem : badLocations) err << "corvid-seek dups: " << problem << "\n";

    const auto started = std::chrono::steady_clock::now();
    // Compact records, a few tens of bytes per file: a million files fit where rows of the list
    // would take most of a GB. The walk runs on this thread; readers on every core read each size's
    // candidates as they turn up, in walk order, each folder looked up once (a lookup of each whole
    // path cost more than the reading), and the pipeline waits for them.
    // An action alone (no totals, no saved list, which need the groups known before it) compares each
    // file with its kept file anyway: a pair of one size is read only then, once.
    const bool pairsUnread = command.Action.has_value() && !command.Summary && command.SavePath.empty();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    TEarlyReader reader(std::clamp(cores, 2u, 4u), /*waitForWorkers=*/true, pairsUnread);
    TDupRecordCollection collected;
    TDupWalk walk = WalkForDuplicates(command.Criteria, true, [&](const TFileDetails& info) {
        if (!IsDupCandidate(info, command.HideZeroSize)) return;
        const auto record = static_cast<std::uint32_t>(collected.Records.Count());
        AddDupRecord(collected.Records, info);
        // An empty file costs nothing to read: no worker is woken for it.
        if (info.FileSize > 0)
            reader.Add(record, info.Folder, info.Name, info.FileSize, ListedAsPlainFile(info.Attr));
    });
    collected.FolderCount = walk.FolderCount;
    collected.Error = std::move(walk.Error);
    reader.EndOfWalk();

    TCompareCancel cancel;
    TDupOptions options;
    options.HideZeroSize = command.HideZeroSize;
    // An action checks each file against the look its checksum began with: no second look.
    options.KeepStamps = command.Action.has_value() || command.Summary;
    options.LeavePairsUnread = pairsUnread;
    const TDupGroups found = FindDuplicates(collected.Records, reader, options, cancel);

    // A blank line between groups; with -0 each record ends with a NUL and each group with one more,
    // so no name (a newline in it) can forge a record or a group.
    const char terminator = command.NulSeparated ? '\0' : '\n';
    std::string line;
    const std::vector<TDupFile>& files = found.Files;
    const bool listed = !command.Summary && !command.Action;
    TDupMembers members;
    if (!listed) members = DupMembers(collected.Records, found);
    if (command.Summary) {
        out.Write(ReclaimLine(Reclaimable(members)).toStdString() + terminator);
        out.EndRecord();
    }
    std::uint64_t group = 0;
    for (std::size_t i = 0; listed && i < files.size(); ++i) {
        if (command.Json) {
            if (i == 0 || files[i].Group != files[i - 1].Group) ++group;
            TJsonLine json;
            json.Number("group", group);
            json.Text("path", collected.Records.Path(files[i].Record), "path_base64");
            json.Number("size", collected.Records.Size(files[i].Record));
            json.Number("crc32", files[i].Crc);
            out.Write(json.Finish());
            out.EndRecord();
            continue;
        }
        line.clear();
        if (!command.NulSeparated && i > 0 && files[i].Group != files[i - 1].Group) line += '\n';
        line += std::to_string(collected.Records.Size(files[i].Record));
        line += ' ';
        line += std::to_string(files[i].Crc);
        line += ' ';
        line += collected.Records.Path(files[i].Record);
        line += terminator;
        if (command.NulSeparated && (i + 1 == files.size() || files[i + 1].Group != files[i].Group))
            line += '\0';
        out.Write(line);
        out.EndRecord();
    }
    out.Flush();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto sayFound = [&](std::size_t count) {
        char summary[160];
        std::snprintf(summary, sizeof summary, "%d folder(s) searched and %zu file(s) found - %.3f second(s)",
                      collected.FolderCount, count, seconds);
        err << summary << "\n" << DupResultLine(count, found.Cancelled).toStdString() << "\n";
    };

    int status = badLocations.empty() ? 0 : 1;
    if (!command.Action) {
        sayFound(listed ? files.size() : members.size());
    } else if (found.Unread.empty()) {
        sayFound(members.size());
        if (!RunAction(command, members, out, err).AllDone) status = 1;
    } else {
        // The files found are known once the action has compared the unread pairs: its lines wait.
        std::ostringstream actionErr;
        const TActionRun run = RunAction(command, members, out, actionErr);
        sayFound(members.size() - 2 * run.PairsNotFound);
        err << actionErr.str();
        if (!run.AllDone) status = 1;
    }
    if (!collected.Error.empty()) {
        err << "corvid-seek dups: " << collected.Error << "\n";
        status = 1;
    }
    if (!command.SavePath.empty()) {
        const TResultRows rows = GroupRows(collected.Records, files);
        const TSaveListResult saved = SaveResultList(rows, QString::fromStdString(command.SavePath));
        // Not all rows fit in a saved list (at most 65,535): a file that holds fewer than were found
        // is a failure too.
        const QString problem = saved.Ok() ? saved.TruncationNotice() : saved.Error;
        if (!problem.isEmpty()) {
            err << "corvid-seek dups: " << problem.toStdString() << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace corvid

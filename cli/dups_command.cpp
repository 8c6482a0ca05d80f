#include "cli/dups_command.h"

#include <signal.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

// Does the action to each group's files but the kept one: "keep <path>" and "<action> <path>" records
// to `out`, the files skipped (and what a hard link changed) to `err`, then the summary. False when a
// file the action was asked for was skipped.
bool RunAction(const TDupsCommand& command, const TDupMembers& members, TOutputSink& out, std::ostream& err) {
    const TDupSelection selection = SelectAllButOne(members, command.Keep);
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

    std::size_t leftAlone = 0;
    for (const TGroupSpan& group : GroupSpans(members))
        if (std::none_of(selection.Kept.begin() + static_cast<std::ptrdiff_t>(group.Begin),
                         selection.Kept.begin() + static_cast<std::ptrdiff_t>(group.End),
                         [](bool k) { return k; }))
            ++leftAlone;
    if (leftAlone > 0) {
        const bool firstIn = command.Keep.Rule == TKeepRule::FirstIn;
        err << kPrefix << leftAlone << " group(s) left alone: "
            << (firstIn ? "no file of theirs lies below " : "every file of theirs lies below ")
            << OneLine(command.Keep.Folder) << "\n";
    }
    err << ActionSummaryLine(request.Action, summary, request.DryRun).toStdString() << "\n";
    return summary.Skipped == 0;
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
    // would take most of a GB. Files are read after the walk, by this thread and helpers on the
    // other cores.
    const TDupRecordCollection collected = CollectDupRecords(command.Criteria, true, command.HideZeroSize);

    TCompareCancel cancel;
    TDupOptions options;
    options.HideZeroSize = command.HideZeroSize;
    options.ReadHelpers = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
    // An action checks each file against the look its checksum began with: no second look.
    options.KeepStamps = command.Action.has_value() || command.Summary;
    TFileCrc32Reader reader;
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
    char summary[160];
    std::snprintf(summary, sizeof summary, "%d folder(s) searched and %zu file(s) found - %.3f second(s)",
                  collected.FolderCount, files.size(), seconds);
    err << summary << "\n" << DupResultLine(files.size(), found.Cancelled).toStdString() << "\n";

    int status = badLocations.empty() ? 0 : 1;
    if (command.Action && !RunAction(command, members, out, err)) status = 1;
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

#include "cli/dups_command.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/json_line.h"
#include "duplicates/dup_collect.h"
#include "duplicates/dup_pipeline.h"
#include "duplicates/dup_request.h"
#include "duplicates/dup_row.h"
#include "duplicates/dup_texts.h"
#include "results/saved_list.h"

namespace corvid {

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
    TFileCrc32Reader reader;
    const TDupGroups found = FindDuplicates(collected.Records, reader, options, cancel);

    // A blank line between groups; with -0 each record ends with a NUL and each group with one more,
    // so no name (a newline in it) can forge a record or a group.
    const char terminator = command.NulSeparated ? '\0' : '\n';
    std::string line;
    const std::vector<TDupFile>& files = found.Files;
    std::uint64_t group = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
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

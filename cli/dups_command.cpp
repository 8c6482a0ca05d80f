#include "cli/dups_command.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "duplicates/dup_collect.h"
#include "duplicates/dup_pipeline.h"
#include "duplicates/dup_request.h"
#include "duplicates/dup_row.h"
#include "duplicates/dup_texts.h"
#include "results/saved_list.h"

namespace corvid {

// The help, in parts: the locations and the size and date options read the same for every
// command (search_options.h).
const char* const kDupsHelpHead = R"(Usage: corvid-seek dups [OPTIONS] [LOCATION ...]

Finds identical files: collects the files the options describe, keeps those whose size another
file shares, reads each of them once and groups the files with equal size and equal contents
(CRC-32, confirmed by a 128-bit hash from the same read). Prints each file of each group as
"<bytes> <crc-32> <full path>", a blank line between groups; groups are ordered by their CRC-32
as text. The summary lines go to standard error.

One file reached under two paths (a symbolic link, a hard link, two masks matching one name) is
listed once, and is not its own duplicate. Files that cannot be read are left out. Empty files
form one group of their own (see --no-zero).

)";
const char* const kDupsHelpMiddle = R"(Names and places:
  --name MASKS          name masks separated by ";", e.g. '*.jpg;*.png' (default: every name);
                        "*" and "?" match, letter case is ignored
  --no-subfolders       do not enter subfolders
  --min-level N         collect nothing above level N
  --max-level N         walk no deeper than level N (0: no limit)
  --filter PATTERN      include (">PATTERN") or exclude ("<PATTERN" or "PATTERN") rule tested on the
                        full path, first match decides; repeatable, tried in order

Contents:
  --contains PHRASE     collect only files that contain PHRASE
  --case-sensitive      letter case must match
  --whole-word          the phrase must stand as a whole word
  --not-containing      collect only files that do NOT contain the phrase

)";
const char* const kDupsHelpTail =
    R"(Attributes (default: every file, hidden ones included, and hidden folders are entered: Directory
must be clear, and at least one of the other fourteen attributes set, which every file has):
  --all                 ignore every attribute; applied before any --attr or --hidden
  --hidden              ignore Hidden
  --attr NAME=STATUS    NAME one of Readonly, Hidden, System, Directory, Archive, Device, Normal,
                        Temporary, SparseFile, ReparsePoint, Compressed, Offline,
                        NotContentIndexed, Encrypted, Virtual; STATUS one of set, unset, anyset,
                        anyunset, ignore; repeatable, applied in order

Result:
  --no-zero             leave out empty files ("Don't show Zero Size Files")
  -0                    end each record with a NUL byte instead of a newline, and each group
                        with one more NUL (no blank lines): safe for any file name
  --save FILE           also write the list as a saved duplicate list (".cvqq" is added to a name
                        without extension); the window reopens it
  -h, --help            show this help

A folder reached a second time (through a symbolic link or a bind mount) is not walked again.
Exit status: 0 when the search completed (also when nothing was found), 1 on failure (the list
could not be saved whole, the walk failed, or a location is empty, missing or no folder: each is
named on standard error, the others are searched), 2 on bad usage.
)";

namespace {

// As the page's save dialog does: a name typed without extension gets ".cvqq".
std::string WithListExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + ".cvqq";
}

}  // namespace

TDupsCommand::TDupsCommand() {
    SetDupStartupAttributes(Criteria.Attributes);
}

bool ParseDupsArguments(const std::vector<std::string>& args, TDupsCommand& command, std::string& error) {
    return ParseSearchArguments(
        args, command.Criteria,
        [&command](TOptionArgument& option) {
            const std::string& name = option.Name();
            if (name == "-h" || name == "--help") {
                command.Help = true;
                return TOptionUse::Finish;
            }
            if (name == "-0") {
                command.NulSeparated = true;
                return TOptionUse::Taken;
            }
            if (name == "--no-zero") {
                if (!option.NoValue()) return TOptionUse::Failed;
                command.HideZeroSize = true;
                return TOptionUse::Taken;
            }
            if (name == "--save") {
                std::string path;
                if (!option.Value(path)) return TOptionUse::Failed;
                if (path.empty()) {
                    option.Fail("--save wants a file name");
                    return TOptionUse::Failed;
                }
                command.SavePath = WithListExtension(path);
                return TOptionUse::Taken;
            }
            return TOptionUse::NotMine;
        },
        error);
}

int RunDupsCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err) {
    TDupsCommand command;
    std::string error;
    if (!ParseDupsArguments(args, command, error)) {
        err << "corvid-seek dups: " << error << " (see 'corvid-seek dups --help')\n";
        return 2;
    }
    if (command.Help) {
        for (const char* part :
             {kDupsHelpHead, kLocationHelp, kDupsHelpMiddle, kSizeAndDateHelp, kDupsHelpTail})
            out.Write(part);
        out.Flush();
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
    for (std::size_t i = 0; i < files.size(); ++i) {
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

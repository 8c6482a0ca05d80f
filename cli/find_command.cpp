#include "cli/find_command.h"

#include <chrono>
#include <cstdio>

#include "engine/find_file.h"
#include "engine/folder_visits.h"
#include "platform/file_time.h"
#include "platform/owner_queue.h"

namespace corvid {

// The help, in parts: the locations and the size and date options read the same for every
// command (search_options.h).
const char* const kFindHelpHead = R"(Usage: corvid-seek find [OPTIONS] [LOCATION ...]

Finds files by name, place, attributes, size, dates and contents, and prints the full path of each
match as it is found, in walk order. The summary line goes to standard error.

)";
const char* const kFindHelpMiddle = R"(Names and places:
  --name MASKS          name masks separated by ";", e.g. '*.txt;*.md' (default: every name);
                        "*" and "?" match, letter case is ignored
  --no-subfolders       do not enter subfolders
  --min-level N         report nothing above level N
  --max-level N         walk no deeper than level N (0: no limit)
  --filter PATTERN      include (">PATTERN") or exclude ("<PATTERN" or "PATTERN") rule tested on the
                        full path, first match decides; repeatable, tried in order

Contents:
  --contains PHRASE     the file must contain PHRASE (UTF-8, or UTF-16/UTF-8 with a byte-order mark)
  --case-sensitive      letter case must match
  --whole-word          the phrase must stand as a whole word
  --not-containing      the file must NOT contain the phrase (unreadable files still fail)
  --threads N           read N files at once for the phrase (default: one per core); the
                        paths still come in walk order

)";
const char* const kFindHelpTail =
    R"(Attributes (default: plain files only: Hidden, System and Directory must be clear, and hidden
folders are not entered):
  --all                 ignore every attribute (folders and hidden entries are listed too); applied
                        before any --attr or --hidden
  --hidden              ignore Hidden, and enter hidden folders
  --attr NAME=STATUS    NAME one of Readonly, Hidden, System, Directory, Archive, Device, Normal,
                        Temporary, SparseFile, ReparsePoint, Compressed, Offline,
                        NotContentIndexed, Encrypted, Virtual; STATUS one of set, unset, anyset,
                        anyunset, ignore; repeatable, applied in order

Output:
  -0                    end each path with a NUL byte instead of a newline
  -h, --help            show this help

A folder reached a second time (through a symbolic link or a bind mount) is not walked again.
Exit status: 0 when the search completed (also when nothing was found), 1 on failure (also when a
location is empty, missing or no folder: each is named on standard error, the others are searched),
2 on bad usage.
)";

bool ParseFindArguments(const std::vector<std::string>& args, TFindCommand& command, std::string& error) {
    return ParseSearchArguments(
        args, command.Criteria,
        [&command](TOptionArgument& option) {
            if (option.Name() == "-h" || option.Name() == "--help") {
                command.Help = true;
                return TOptionUse::Finish;
            }
            if (option.Name() == "-0") {
                command.NulSeparated = true;
                return TOptionUse::Taken;
            }
            if (option.Name() == "--threads") {
                std::string value;
                if (!option.Value(value)) return TOptionUse::Failed;
                if (!ParseThreadCount(value, command.ReaderThreads)) {
                    option.Fail("--threads takes a number from 1 to " + std::to_string(kMaxReaderThreads) +
                                ", not '" + OneLine(value) + "'");
                    return TOptionUse::Failed;
                }
                return TOptionUse::Taken;
            }
            return TOptionUse::NotMine;
        },
        error);
}

int RunFindCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err) {
    TFindCommand command;
    std::string error;
    if (!ParseFindArguments(args, command, error)) {
        err << "corvid-seek find: " << error << " (see 'corvid-seek find --help')\n";
        return 2;
    }
    if (command.Help) {
        for (const char* part :
             {kFindHelpHead, kLocationHelp, kFindHelpMiddle, kSizeAndDateHelp, kFindHelpTail})
            out.Write(part);
        out.Flush();
        return 0;
    }

    // A location that cannot be searched is said and left out; the others are searched.
    const std::vector<std::string> badLocations = DropBadLocations(command.Criteria.Files);
    for (const std::string& problem : badLocations) err << "corvid-seek find: " << problem << "\n";

    TEventLoop loop;
    TFindFile engine(&loop);
    TFolderVisits visits;
    int files = 0;
    const char terminator = command.NulSeparated ? '\0' : '\n';
    auto started = std::chrono::steady_clock::now();

    engine.Threaded = true;
    engine.DetailsWanted = false;
    engine.ReaderThreads = command.ReaderThreads;
    engine.SetCriteria(command.Criteria);
    engine.OnFolderChange = [&](TFindFile& sender, const std::string& folder, TFolderIgnore& ignore) {
        ignore = visits.Enter(folder, true, &sender).Answer;
        out.EndRecord();
    };
    engine.OnFileMatch = [&](TFindFile&, const TFileDetails& info) {
        ++files;
        out.Write(info.Folder);
        out.Write(info.Name);
        out.Write(std::string_view(&terminator, 1));
        out.EndRecord();
    };
    engine.OnSearchFinish = [&](TFindFile&) { loop.Quit(); };
    visits.Clear();
    engine.Execute();
    loop.Run();
    out.Flush();

    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char summary[160];
    std::snprintf(summary, sizeof summary, "%d folder(s) searched and %d file(s) found - %.3f second(s)",
                  visits.FolderCount(), files, seconds);
    err << (engine.Aborted() ? "Search cancelled - " : "") << summary << "\n";
    if (!engine.LastError().empty()) {
        err << "corvid-seek find: " << engine.LastError() << "\n";
        return 1;
    }
    return badLocations.empty() ? 0 : 1;
}

}  // namespace corvid

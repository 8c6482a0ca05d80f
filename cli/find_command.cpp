#include "cli/find_command.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/find_file.h"
#include "engine/folder_visits.h"
#include "index/index_file.h"
#include "index/index_query.h"
#include "platform/file_time.h"
#include "platform/owner_queue.h"

namespace corvid {
namespace {

void PrintSummary(std::ostream& err, bool cancelled, std::size_t folders, std::size_t files, double seconds) {
    char summary[160];
    std::snprintf(summary, sizeof summary, "%zu folder(s) searched and %zu file(s) found - %.3f second(s)",
                  folders, files, seconds);
    err << (cancelled ? "Search cancelled - " : "") << summary << "\n";
}

// Answers from the kept index; nothing when it cannot (no usable index, a location it does not hold),
// said on `err`, and the disk is walked instead.
std::optional<int> FindInIndex(const TFindCommand& command, TOutputSink& out, std::ostream& err,
                               bool badLocations) {
    const auto started = std::chrono::steady_clock::now();
    const std::string file = command.IndexFile.empty() ? DefaultIndexFile() : command.IndexFile;
    const TIndexLoad load = LoadIndexFile(file);
    if (load.Status != TIndexLoadStatus::Loaded) {
        err << "corvid-seek find: " << load.Error << ": walking the disk\n";
        return std::nullopt;
    }
    const std::vector<std::string> uncovered = UncoveredTargets(load.Index, command.Criteria);
    if (!uncovered.empty()) {
        err << "corvid-seek find: the index does not hold " << uncovered.front() << ": walking the disk\n";
        return std::nullopt;
    }
    const TIndexSearch search =
        SearchIndex(load.Index, command.Criteria, {.ReaderThreads = command.ReaderThreads});
    const char terminator = command.NulSeparated ? '\0' : '\n';
    std::size_t files = 0;
    std::string path;
    for (const TIndexHit& hit : search.Hits) {
        path = load.Index.FolderPath(hit.Folder);
        path.append(load.Index.Name(load.Index.Entries()[hit.Entry]));
        // The index may be behind the disk: a file gone since is no match any more.
        struct stat st {};
        if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        ++files;
        out.Write(path);
        out.Write(std::string_view(&terminator, 1));
        out.EndRecord();
    }
    out.Flush();
    PrintSummary(err, false, search.FoldersSearched, files,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return badLocations ? 1 : 0;
}

}  // namespace

int RunFindCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err) {
    TFindCommand command;
    std::string error;
    if (!ParseFindArguments(args, command, error)) return ReportUsageError(err, "find", error);
    if (command.Help) {
        out.Write(HelpText(FindSyntax()));
        return 0;
    }

    // A location that cannot be searched is said and left out; the others are searched.
    const std::vector<std::string> badLocations = DropBadLocations(command.Criteria.Files);
    for (const std::string& problem : badLocations) err << "corvid-seek find: " << problem << "\n";
    if (command.UseIndex && !command.Criteria.Files.GetTargetPaths().empty()) {
        if (const std::optional<int> status = FindInIndex(command, out, err, !badLocations.empty()))
            return *status;
    }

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

    PrintSummary(err, engine.Aborted(), static_cast<std::size_t>(visits.FolderCount()),
                 static_cast<std::size_t>(files),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (!engine.LastError().empty()) {
        err << "corvid-seek find: " << engine.LastError() << "\n";
        return 1;
    }
    return badLocations.empty() ? 0 : 1;
}

}  // namespace corvid

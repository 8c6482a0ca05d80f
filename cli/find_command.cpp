#include "cli/find_command.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "cli/json_line.h"
#include "engine/find_file.h"
#include "engine/folder_visits.h"
#include "index/index_file.h"
#include "index/index_file_search.h"
#include "index/index_query.h"
#include "platform/file_attributes.h"
#include "platform/file_time.h"
#include "platform/owner_queue.h"
#include "platform/present_files.h"

namespace corvid {
namespace {

std::string FileJsonRecord(const TFileDetails& info) {
    struct TAttribute {
        std::uint32_t Bit;
        const char* Name;
    };
    static constexpr TAttribute kAttributes[] = {
        {kAttrReadonly, "Readonly"},     {kAttrHidden, "Hidden"},
        {kAttrDirectory, "Directory"},   {kAttrArchive, "Archive"},
        {kAttrDevice, "Device"},         {kAttrNormal, "Normal"},
        {kAttrSparseFile, "SparseFile"}, {kAttrReparsePoint, "ReparsePoint"},
    };
    const std::string path = info.Folder + info.Name;
    TJsonLine json;
    json.Text("path", path, "path_base64");
    json.Number("size", static_cast<std::uint64_t>(std::max<std::int64_t>(info.FileSize, 0)));
    // The exact time in UTC (the match carries it in local time, to the millisecond); a link's is its
    // target's, as the match's size is.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0)
        json.Text("modified",
                  IsoUtcTime(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec), 9), "");
    std::vector<std::string> attributes;
    for (const TAttribute& a : kAttributes)
        if (info.Attr & a.Bit) attributes.emplace_back(a.Name);
    json.TextArray("attributes", attributes);
    return json.Finish();
}

void PrintSummary(std::ostream& err, bool cancelled, std::size_t folders, std::size_t files, double seconds) {
    char summary[160];
    std::snprintf(summary, sizeof summary, "%zu folder(s) searched and %zu file(s) found - %.3f second(s)",
                  folders, files, seconds);
    err << (cancelled ? "Search cancelled - " : "") << summary << "\n";
}

// Prints the paths the index holds that the disk still has: the index may be behind the disk, and a
// file gone since is no match any more. Returns how many were printed.
std::size_t PrintThoseThere(TOutputSink& out, const TPresentFiles& files, char terminator) {
    // Looking is waiting on the disk more than work: more threads than cores pay when it is cold.
    const unsigned threads = std::max(4u, std::thread::hardware_concurrency());
    const std::vector<char> present = files.Check(threads);
    std::size_t printed = 0;
    for (std::size_t k = 0; k < files.Count(); ++k) {
        if (!present[k]) continue;
        out.Write(files.Folder(k));
        out.Write(files.Name(k));
        out.Write(std::string_view(&terminator, 1));
        out.EndRecord();
        ++printed;
    }
    return printed;
}

// Answers from the kept index; nothing when it cannot (no usable index, a location it does not hold),
// said on `err`, and the disk is walked instead. A search of names, places and attributes reads the file
// itself (only the blocks of names its masks may take); one of sizes, dates or a phrase loads the index.
std::optional<int> FindInIndex(const TFindCommand& command, TOutputSink& out, std::ostream& err,
                               bool badLocations) {
    const auto started = std::chrono::steady_clock::now();
    const std::string file = command.IndexFile.empty() ? DefaultIndexFile() : command.IndexFile;
    const char terminator = command.NulSeparated ? '\0' : '\n';
    std::size_t folders = 0;
    TPresentFiles hits;
    if (FileSearchAnswers(command.Criteria)) {
        const TFileSearch search = SearchIndexFile(
            file, command.Criteria,
            [&](const std::string& folder, std::string_view name) { hits.Add(folder, name); });
        if (search.Status != TIndexLoadStatus::Loaded) {
            err << "corvid-seek find: " << search.Error << ": walking the disk\n";
            return std::nullopt;
        }
        if (!search.Uncovered.empty()) {
            err << "corvid-seek find: the index does not hold " << search.Uncovered.front()
                << ": walking the disk\n";
            return std::nullopt;
        }
        folders = search.FoldersSearched;
    } else {
        // Only what this search needs is read: the blocks of names its masks may take.
        const TIndexLoad load = LoadIndexFile(file, SearchLoadScope(command.Criteria));
        if (load.Status != TIndexLoadStatus::Loaded) {
            err << "corvid-seek find: " << load.Error << ": walking the disk\n";
            return std::nullopt;
        }
        const std::vector<std::string> uncovered = UncoveredTargets(load.Index, command.Criteria);
        if (!uncovered.empty()) {
            err << "corvid-seek find: the index does not hold " << uncovered.front()
                << ": walking the disk\n";
            return std::nullopt;
        }
        const TIndexSearch search =
            SearchIndex(load.Index, command.Criteria, {.ReaderThreads = command.ReaderThreads});
        std::string folder;
        std::uint32_t folderOf = kNoFolder;
        for (const TIndexHit& hit : search.Hits) {
            if (hit.Folder != folderOf) {
                folder = load.Index.FolderPath(hit.Folder);
                folderOf = hit.Folder;
            }
            hits.Add(folder, load.Index.Name(load.Index.Entries()[hit.Entry]));
        }
        folders = search.FoldersSearched;
    }
    const std::size_t files = PrintThoseThere(out, hits, terminator);
    out.Flush();
    PrintSummary(err, false, folders, files,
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
    if (command.UseIndex && command.Json) {
        // A JSON record tells every attribute, which the kept index does not hold.
        err << "corvid-seek find: --json lists what the disk says: walking the disk\n";
    } else if (command.UseIndex && !command.Criteria.Files.GetTargetPaths().empty()) {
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
    // A JSON record tells the size and every attribute, which only a look at the file gives.
    engine.DetailsWanted = command.Json;
    engine.ReaderThreads = command.ReaderThreads;
    engine.SetCriteria(command.Criteria);
    engine.OnFolderChange = [&](TFindFile& sender, const std::string& folder, TFolderIgnore& ignore) {
        ignore = visits.Enter(folder, true, &sender).Answer;
        out.EndRecord();
    };
    engine.OnFileMatch = [&](TFindFile&, const TFileDetails& info) {
        ++files;
        if (command.Json) {
            out.Write(FileJsonRecord(info));
            out.EndRecord();
            return;
        }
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

#include "cli/find_command.h"

#include <chrono>
#include <cstdio>

#include "engine/find_file.h"
#include "engine/folder_visits.h"
#include "platform/file_time.h"
#include "platform/owner_queue.h"

namespace corvid {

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

/*
 * Takes the index command from its arguments to an exit status. A normal run loads the stored
 * index and catches it up, or starts an empty one, then removes roots, adds roots, saves and
 * prints a summary. Watching goes on from there, stepping a keeper and saving until a signal sets
 * a shared stop flag. A status request leaves before any update. During a walk a small thread
 * redraws the counts on the error stream.
 */
#include "cli/index_command.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "cli/index_options.h"
#include "engine/target_paths.h"
#include "index/index_builder.h"
#include "index/index_file.h"
#include "index/index_keeper.h"
#include "index/index_status.h"
#include "index/index_updater.h"

namespace corvid {
namespace {

std::atomic<bool> gStop{false};

// Only sets the flag, since saving or printing is not allowed in a signal handler; Watch does its
// last save after its loop has ended.
void OnStopSignal(int) {
    gStop = true;
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // An unset, empty or relative HOME, such as "me/files", falls back to "/".
    if (!home || home[0] != '/') return "/";
    return ParseFolderEntry(home, true, 0, 0).Folder;
}

// Prints the walk's counts on a terminal while it runs.
class TProgressLine {
  public:
    TProgressLine(const TIndexProgress& progress, std::ostream& err)
        : m_progress(progress), m_err(err), m_shown(::isatty(STDERR_FILENO) != 0) {
        if (m_shown) m_thread = std::thread([this] { Run(); });
    }
    // Joins before clearing, so that the thread cannot draw over the emptied line. This can wait
    // about 250 ms, as Run looks at m_done only between sleeps.
    ~TProgressLine() {
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_shown) m_err << "\r\x1b[K" << std::flush;
    }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

  private:
    void Run() {
        while (!m_done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            m_err << "\rListing: " << m_progress.Folders.load() << " folders, " << m_progress.Entries.load()
                  << " entries" << std::flush;
        }
    }
    // Not owned: the counters must outlive the thread, so callers declare the progress before the
    // line.
    const TIndexProgress& m_progress;
    std::ostream& m_err;
    bool m_shown;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Adds the roots asked for; false with a message when one cannot be added.
bool AddRoots(TNameIndex& index, const std::vector<std::string>& asked, std::ostream& err) {
    // An index that holds nothing yet is built by the walk from nothing, which is the faster one.
    const bool empty = index.Roots().empty();
    std::vector<std::uint32_t> fresh;
    bool ok = true;
    for (const std::string& text : asked) {
        const std::string root = ParseFolderEntry(text, true, 0, 0).Folder;
        if (!IsFolder(root)) {
            err << "corvid-seek index: " << text << " is no folder\n";
            ok = false;
            continue;
        }
        // Being covered is a notice, not a failure, so `ok` stays as it is. The covering root's
        // Entry is its place in Roots(), which gives the path for the message.
        if (const std::uint32_t covering = index.CoveringRoot(root); covering != kNoFolder) {
            err << "corvid-seek index: " << root << " is in the index already (below "
                << index.Roots()[index.Folders()[covering].Entry] << ")\n";
            continue;
        }
        // Roots below the new one are taken into it.
        std::vector<std::string> inside;
        for (const std::string& existing : index.Roots())
            if (existing.starts_with(root)) inside.push_back(existing);
        // RemoveRoot changes the list of roots, so the names were copied first. With /a/b/ and
        // /a/c/ held, adding /a/ drops both before it goes in.
        for (const std::string& existing : inside) index.RemoveRoot(existing);
        fresh.push_back(index.AddRoot(root));
    }
    if (!fresh.empty()) {
        TIndexProgress progress;
        const TProgressLine line(progress, err);
        if (empty) {
            // Takes all the roots, those just added included, and replaces the whole index, so the
            // numbers in `fresh` are not needed here.
            index = BuildIndex(index.Roots(), {.Progress = &progress});
        } else {
            ListFolders(index, fresh, TFolderReader::Current(), {.Progress = &progress});
            index.SetUpdated(Now());
        }
    }
    return ok;
}

bool RemoveRoots(TNameIndex& index, const std::vector<std::string>& asked, std::ostream& err) {
    bool ok = true;
    for (const std::string& text : asked) {
        const std::string root = ParseFolderEntry(text, true, 0, 0).Folder;
        if (!index.RemoveRoot(root)) {
            err << "corvid-seek index: " << root << " is no root of the index\n";
            ok = false;
        }
    }
    return ok;
}

// Reports the file as last saved, without catching up. A missing file is a failure here, while a
// normal run builds one.
int Status(const std::string& file, TOutputSink& out, std::ostream& err) {
    const TIndexLoad load = LoadIndexFile(file);
    if (load.Status != TIndexLoadStatus::Loaded) {
        err << "corvid-seek index: " << load.Error << "\n";
        return 1;
    }
    struct stat st {};
    ::stat(file.c_str(), &st);
    out.Write(IndexStatusLine(load.Index, Now()) + "\n");
    out.Write("file: " + file + " (" + std::to_string(st.st_size) + " bytes)\n");
    for (std::size_t r = 0; r < load.Index.Roots().size(); ++r)
        out.Write("root: " + load.Index.Roots()[r] + "\n");
    out.Write("folders: " + std::to_string(load.Index.Folders().size()) + "\n");
    return 0;
}

int Watch(TNameIndex& index, const std::string& file, unsigned rescan, std::ostream& err) {
    // The handlers go in before the keeper starts, so a signal during its start still leads to the
    // orderly end below.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    TIndexKeeper keeper(index, {.Rescan = std::chrono::seconds(rescan)});
    std::string error;
    if (!keeper.Start(error))
        err << "corvid-seek index: " << error << "; catching up every " << rescan << " s\n";
    err << "corvid-seek index: watching (" << keeper.Mode() << ")\n";
    constexpr auto kSaveEvery = std::chrono::seconds(10);
    bool unsaved = true;
    // Set back by one interval, so the first pass can save at once; later saves in the loop are at
    // least 10 seconds apart.
    auto lastSave = std::chrono::steady_clock::now() - kSaveEvery;
    int status = 0;
    while (!gStop) {
        if (keeper.Step(std::chrono::milliseconds(500))) unsaved = true;
        if (unsaved && std::chrono::steady_clock::now() - lastSave >= kSaveEvery) {
            if (const std::string problem = SaveIndexFile(index, file); !problem.empty()) {
                err << "corvid-seek index: " << problem << "\n";
                status = 1;
            }
            unsaved = false;
            lastSave = std::chrono::steady_clock::now();
        }
    }
    // Writes the changes that came too soon after the last save for the loop to store them.
    if (unsaved) {
        if (const std::string problem = SaveIndexFile(index, file); !problem.empty()) {
            err << "corvid-seek index: " << problem << "\n";
            return 1;
        }
    }
    return status;
}

}  // namespace

int RunIndexCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err) {
    TIndexCommand command;
    std::string error;
    if (!ParseIndexArguments(args, command, error)) return ReportUsageError(err, "index", error);
    if (command.Help) {
        out.Write(HelpText(IndexSyntax()));
        return 0;
    }
    const std::string file = command.File.empty() ? DefaultIndexFile() : command.File;
    // Leaves before the load and update below, so --add or --remove given along with --status has
    // no effect.
    if (command.Status) return Status(file, out, err);

    const auto started = std::chrono::steady_clock::now();
    TIndexLoad load = LoadIndexFile(file);
    TNameIndex index;
    bool ok = true;
    if (load.Status == TIndexLoadStatus::Loaded) {
        index = std::move(load.Index);
        TIndexUpdater updater(index);
        TIndexProgress progress;
        // Ends with this block, so its thread is joined before RemoveRoots writes to the same
        // stream.
        const TProgressLine line(progress, err);
        updater.CatchUp({.Progress = &progress});
    } else {
        // Nothing usable there: built from scratch, with the roots asked for or the home folder.
        if (load.Status != TIndexLoadStatus::Missing)
            err << "corvid-seek index: " << load.Error << ": building it again\n";
        if (command.Add.empty()) command.Add.push_back(HomeFolder());
        // This time stays if AddRoots adds nothing, for instance when the only folder asked for
        // does not exist; the empty index is still saved.
        index.SetUpdated(Now());
    }
    // Removal comes first so that one run can swap a root for a folder below it: with --remove /a
    // --add /a/b, the other order would find /a/b covered by /a. Both calls stand left of && so
    // that they run whatever failed before.
    ok = RemoveRoots(index, command.Remove, err) && ok;
    ok = AddRoots(index, command.Add, err) && ok;
    if (const std::string problem = SaveIndexFile(index, file); !problem.empty()) {
        err << "corvid-seek index: " << problem << "\n";
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char took[64];
    std::snprintf(took, sizeof took, " - %.3f second(s)", seconds);
    err << IndexStatusLine(index, Now()) << took << "\n";
    if (command.Watch) {
        const int status = Watch(index, file, command.RescanSeconds, err);
        return ok ? status : 1;
    }
    return ok ? 0 : 1;
}

}  // namespace corvid

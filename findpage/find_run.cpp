/*
 * Runs one search at a time, with the walk on a job's thread and the results handed over to the
 * window's. Start resets the state left by the previous search, then the engine's two handlers
 * fill a row inbox and a current-folder slot. Drain empties both at each tick, into the model and
 * a signal. Finish builds the closing status line from the visit count, the model's rows and the
 * clock.
 */
#include "findpage/find_run.h"

#include "platform/file_attributes.h"
#include "results/result_list_model.h"
#include "results/status_line.h"

namespace corvid {

TFindRun::TFindRun(TResultListModel& model, QObject* parent) : QObject(parent), m_model(model) {}

TFindRun::~TFindRun() = default;

// A call during a running search returns at once, because the clears below would otherwise touch
// state the walk is using.
void TFindRun::Start(bool ignoreJunctions, bool drawIcons) {
    if (Busy()) return;
    m_visits.Clear();
    m_rows.Clear();
    m_folder.Clear();
    m_model.Clear();
    m_clock.start();
    emit searchBegan();

    // The handlers run on the job's thread and capture their settings by value.
    m_engine.Threaded = false;
    m_engine.OnFolderChange = [this, ignoreJunctions](TFindFile& sender, const std::string& folder,
                                                      TFolderIgnore& ignore) {
        const TFolderVisits::TVisit visit = m_visits.Enter(folder, ignoreJunctions, &sender);
        ignore = visit.Answer;
        if (visit.Counted) m_folder.Set(folder);
    };
    // The remembered folder lives in the handler itself and starts null, so no path is carried
    // over from an earlier search.
    m_engine.OnFileMatch = [this, drawIcons, lastFolder = std::shared_ptr<const std::string>()](
                               TFindFile&, const TFileDetails& info) mutable {
        m_rows.Push(MakeFoundRow(info, drawIcons, lastFolder));
    };
    m_job.Start([this](const TJobCancel&) { m_engine.Execute(); },
                {.OnTick = [this] { Drain(); },
                 .OnFinish = [this](const std::string&) { Finish(); },
                 .OnCancel = [this] { m_engine.Abort(); }});
}

TResultRow MakeFoundRow(const TFileDetails& info, bool drawIcons,
                        std::shared_ptr<const std::string>& lastFolder) {
    TResultRow row;
    // Only the latest folder is remembered: matches in /a, /a, /b make two strings, and a later
    // return to /a makes a third.
    if (!lastFolder || *lastFolder != info.Folder)
        lastFolder = std::make_shared<const std::string>(info.Folder);
    row.Folder = lastFolder;
    row.Name = info.Name;
    row.Size = info.FileSize;
    row.Modified = info.ModifiedTime;
    row.Kind = (info.Attr & kAttrDirectory) != 0 ? TRowKind::Folder : TRowKind::File;
    row.List = drawIcons ? TRowList::Found : TRowList::FoundPlain;
    row.ImageIndex = row.IsFolder() ? 1 : 0;
    return row;
}

void TFindRun::Drain() {
    m_model.AppendRows(m_rows.Take());
    if (std::optional<std::string> folder = m_folder.TakeChanged())
        emit folderShown(QString::fromStdString(*folder));
}

void TFindRun::Finish() {
    const double seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
    // A Stop before the finish was shown counts, as it would have a moment earlier.
    const bool cancelled = m_engine.Aborted() || m_job.Cancelled();
    // The file count is the model's, so rows still in the inbox would be missing from it: they
    // must be drained first.
    emit searchFinished(FinishedStatusLine(m_visits.FolderCount(), m_model.rowCount(), seconds, cancelled));
}

}  // namespace corvid

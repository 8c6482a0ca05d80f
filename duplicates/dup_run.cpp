#include "duplicates/dup_run.h"

#include <algorithm>
#include <thread>

#include "duplicates/dup_collect.h"
#include "duplicates/dup_row.h"
#include "duplicates/dup_texts.h"
#include "platform/file_attributes.h"
#include "results/result_list_model.h"
#include "results/status_line.h"

namespace corvid {

using namespace std::chrono_literals;

TDupRun::TDupRun(TResultListModel& model, std::shared_ptr<TChecksumReader> reader, QObject* parent)
    : QObject(parent), m_model(model), m_reader(std::move(reader)) {}

TDupRun::~TDupRun() {
    // Closing the window: the file being read is abandoned too, so closing never waits for a large file.
    m_cancel.Quit = true;
    if (m_early) m_early->Stop();
}

void TDupRun::Start(bool ignoreJunctions, bool hideZeroSize) {
    if (Busy()) return;
    m_hideZeroSize = hideZeroSize;
    m_cancel.Stop = false;
    m_members.clear();
    m_visits.Clear();
    m_rows.Clear();
    m_collected.Clear();
    m_records = TDupRecords();
    m_groups = {};
    m_early.reset();
    if (!m_reader) {
        // Readers on every core but the walk's (at least one): on a warm cache reading is bound
        // by system calls, as the walk is.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        m_early = std::make_shared<TEarlyReader>(std::clamp(cores, 2u, 4u) - 1);
    }
    m_model.Clear();
    m_clock.start();
    emit searchBegan();
    StartCollecting(ignoreJunctions);
}

void TDupRun::Stop() {
    if (Collecting()) m_job.Cancel();
}

void TDupRun::CancelComparison() {
    if (Comparing()) m_job.Cancel();
}

void TDupRun::StartCollecting(bool ignoreJunctions) {
    // The handlers run on the job's thread and capture their settings by value.
    m_engine.Threaded = false;
    m_engine.OnFolderChange = [this, ignoreJunctions](TFindFile& sender, const std::string& folder,
                                                      TFolderIgnore& ignore) {
        const TFolderVisits::TVisit visit = m_visits.Enter(folder, ignoreJunctions, &sender);
        ignore = visit.Answer;
        m_collected.Update([&](TCollected& collected) {
            ++collected.Folders;
            if (visit.Counted) collected.Folder = folder;
        });
    };
    m_engine.OnFileMatch = [this, hideZeroSize = m_hideZeroSize, early = m_early,
                            folder = std::shared_ptr<const std::string>()](TFindFile&,
                                                                           const TFileDetails& info) mutable {
        // The walk reports a folder's files together: they share one copy of its path.
        TResultRow row = MakeDupRow(info, folder);
        folder = row.Folder;
        if (IsDupCandidate(info, hideZeroSize)) {
            const auto record = static_cast<std::uint32_t>(m_records.Count());
            AddDupRecord(m_records, info);
            // An empty file costs nothing to read: no worker is woken for it.
            if (early && info.FileSize > 0)
                early->Add(record, info.Folder, info.Name, info.FileSize, ListedAsPlainFile(info.Attr));
        }
        m_rows.Push(std::move(row));
    };
    m_job.Start(
        [this](const TJobCancel&) { m_engine.Execute(); },
        {.TickEvery = 100ms,
         .OnTick = [this] { DrainCollected(); },
         .OnFinish = [this](const std::string&) { StartComparing(m_engine.Aborted() || m_job.Cancelled()); },
         .OnCancel = [this] { m_engine.Abort(); }});
}

void TDupRun::DrainCollected() {
    m_model.AppendRows(m_rows.Take());
    if (std::optional<TCollected> collected = m_collected.TakeChanged()) {
        emit collecting(collected->Folders, QString::fromStdString(collected->Folder));
    }
}

void TDupRun::StartComparing(bool collectionAborted) {
    if (m_early) m_early->EndOfWalk();
    emit comparingStarted(collectionAborted);
    m_comparing = true;
    m_compared.Clear();
    TDupOptions options;
    options.HideZeroSize = m_hideZeroSize;
    // A second reader thread keeps the disk busy while a file is hashed (about 1.4 times faster);
    // only the program's own reader is known to be safe on several threads.
    if (!m_reader) options.ReadHelpers = 1;
    // The actions check each file against the look its checksum began with.
    options.KeepStamps = true;
    std::shared_ptr<TChecksumReader> reader = m_reader ? m_reader : m_early;
    // A report per file would flood the window (100,000 files: ten times the comparison itself): the
    // progress is gathered here and shown every 50 ms.
    m_job.Start(
        [this, options, reader](const TJobCancel&) {
            auto progress = [this](const TComparingStep& step) {
                QString path = QString::fromStdString(m_records.Path(step.Record));
                QString caption = ComparingCaption(m_records.Size(step.Record));
                m_compared.Update([&](TComparedSoFar& sofar) {
                    sofar.Gauge = ComparingGauge(step.Index, step.Count);
                    sofar.Caption = std::move(caption);
                    sofar.Paths << std::move(path);
                });
            };
            m_groups = FindDuplicates(m_records, *reader, options, m_cancel, progress);
            // The actions check each file against this look; here, off the window's thread.
            m_members = DupMembers(m_records, m_groups);
            m_groups.Seen = {};
        },
        {.TickEvery = 50ms,
         .OnTick = [this] { DrainCompared(); },
         .OnFinish = [this](const std::string&) { FinishComparing(); },
         .OnCancel =
             [this] {
                 m_cancel.Stop = true;
                 if (m_early) m_early->Stop();  // what it has read still counts; nothing more is begun
             }});
}

void TDupRun::DrainCompared() {
    if (std::optional<TComparedSoFar> sofar = m_compared.TakeChanged(/*reset=*/true))
        emit comparing(sofar->Gauge, sofar->Caption, sofar->Paths);
}

void TDupRun::FinishComparing() {
    m_comparing = false;
    m_early.reset();  // its paths cost as much as the rows: gone with the search
    TResultRows rows = GroupRows(m_records, m_groups.Files);
    m_records = TDupRecords();  // and so do the records, once the groups' rows are made
    std::vector<std::uint32_t> ids;
    ids.reserve(m_groups.Files.size());
    for (const TDupFile& file : m_groups.Files) ids.push_back(file.Group);
    m_model.SetRows(std::move(rows));
    m_model.SetGroups(std::move(ids));
    const bool cancelled = m_groups.Cancelled;
    m_groups = {};
    const double seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
    emit searchFinished(FinishedStatusLine(m_visits.FolderCount(), m_model.rowCount(), seconds, false),
                        DupResultLine(static_cast<std::size_t>(m_model.rowCount()), cancelled), cancelled);
    m_cancel.Stop = false;
}

}  // namespace corvid

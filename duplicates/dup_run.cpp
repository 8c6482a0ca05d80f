#include "duplicates/dup_run.h"

#include <algorithm>

#include "duplicates/dup_collect.h"
#include "duplicates/dup_row.h"
#include "duplicates/dup_texts.h"
#include "platform/file_attributes.h"
#include "platform/owner_queue.h"
#include "results/result_list_model.h"
#include "results/status_line.h"

namespace corvid {

TDupRun::TDupRun(TResultListModel& model, TOwnerQueue& queue, std::shared_ptr<TChecksumReader> reader,
                 QObject* parent)
    : QObject(parent),
      m_model(model),
      m_queue(queue),
      m_reader(std::move(reader)),
      m_alive(std::make_shared<TDupRun*>(this)),
      m_engine(&queue) {
    m_engine.Threaded = true;
    m_drainTimer.setInterval(100);
    connect(&m_drainTimer, &QTimer::timeout, this, &TDupRun::Drain);
    // A report per file would flood the window (100,000 files: ten times the comparison itself).
    m_progressTimer.setInterval(50);
    connect(&m_progressTimer, &QTimer::timeout, this, &TDupRun::DrainProgress);

    m_engine.OnSearchBegin = [this](TFindFile&) {
        m_model.Clear();
        m_clock.start();
        m_drainTimer.start();
        emit searchBegan();
    };
    CollectInto(m_engine, m_visits, m_inbox, m_ignoreJunctions,
                [this, folder = std::shared_ptr<const std::string>()](const TFileDetails& info) mutable {
                    // The walk reports a folder's files together: they share one copy of its path.
                    TResultRow row = MakeDupRow(info, folder);
                    folder = row.Folder;
                    if (IsDupCandidate(info, m_hideZeroSize)) {
                        const auto record = static_cast<std::uint32_t>(m_records.Count());
                        AddDupRecord(m_records, info);
                        // An empty file costs nothing to read: no worker is woken for it.
                        if (m_early && info.FileSize > 0)
                            m_early->Add(record, info.Folder, info.Name, info.FileSize,
                                         ListedAsPlainFile(info.Attr));
                    }
                    return row;
                });
    m_engine.OnSearchFinish = [this](TFindFile& engine) {
        m_drainTimer.stop();
        Drain();
        if (m_early) m_early->EndOfWalk();
        emit comparingStarted(engine.Aborted());
        StartComparing();
    };
}

TDupRun::~TDupRun() {
    // Closing the window: the file being read is abandoned, and no posted task may find us.
    m_cancel.Quit = true;
    if (m_early) m_early->Stop();
    *m_alive = nullptr;
    if (m_compareThread.joinable()) m_compareThread.join();
}

void TDupRun::Start(bool ignoreJunctions, bool hideZeroSize) {
    if (Busy()) return;
    m_ignoreJunctions = ignoreJunctions;
    m_hideZeroSize = hideZeroSize;
    m_cancel.Stop = false;
    m_visits.Clear();
    m_inbox.Clear();
    m_records = TDupRecords();
    if (!m_reader) {
        // Readers on every core but the walk's (at least one): on a warm cache reading is bound
        // by system calls, as the walk is.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        m_early = std::make_shared<TEarlyReader>(std::clamp(cores, 2u, 4u) - 1);
    }
    m_engine.Execute();
}

void TDupRun::CancelComparison() {
    m_cancel.Stop = true;
    if (m_early) m_early->Stop();  // what it has read still counts; nothing more is begun
}

void TDupRun::Drain() {
    TRowInbox::TTaken taken = m_inbox.Take();
    m_model.AppendRows(std::move(taken.Rows));
    emit collecting(taken.Folders, taken.Folder);
}

void TDupRun::StartComparing() {
    m_comparing = true;
    TDupOptions options;
    options.HideZeroSize = m_hideZeroSize;
    // A second reader thread keeps the disk busy while a file is hashed (about 1.4 times faster);
    // only the program's own reader is known to be safe on several threads.
    if (!m_reader) options.ReadHelpers = 1;
    std::weak_ptr<TDupRun*> alive = m_alive;
    TOwnerQueue* queue = &m_queue;
    std::shared_ptr<TChecksumReader> reader = m_reader;
    if (!reader) reader = m_early;
    // The records are read off the window's thread; progress and the result come back through the
    // queue.
    auto shared = m_progress;
    {
        std::lock_guard lock(shared->Mutex);
        shared->Paths.clear();
    }
    m_progressTimer.start();
    // This run joins the thread before the records and the cancel go.
    m_compareThread =
        std::thread([records = &m_records, options, alive, queue, reader, shared, cancel = &m_cancel] {
            auto progress = [shared, records](const TComparingStep& step) {
                QString path = QString::fromStdString(records->Path(step.Record));
                QString caption = ComparingCaption(records->Size(step.Record));
                std::lock_guard lock(shared->Mutex);
                shared->Gauge = ComparingGauge(step.Index, step.Count);
                shared->Caption = std::move(caption);
                shared->Paths << std::move(path);
            };
            auto groups =
                std::make_shared<TDupGroups>(FindDuplicates(*records, *reader, options, *cancel, progress));
            queue->Post([alive, groups] {
                if (auto a = alive.lock(); a && *a) (*a)->FinishComparing(*groups);
            });
        });
}

void TDupRun::DrainProgress() {
    int gauge = 0;
    QString caption;
    QStringList paths;
    {
        std::lock_guard lock(m_progress->Mutex);
        gauge = m_progress->Gauge;
        caption = m_progress->Caption;
        paths.swap(m_progress->Paths);
    }
    if (!paths.isEmpty()) emit comparing(gauge, caption, paths);
}

void TDupRun::FinishComparing(const TDupGroups& groups) {
    if (m_compareThread.joinable()) m_compareThread.join();
    m_progressTimer.stop();
    DrainProgress();
    m_comparing = false;
    m_early.reset();  // its paths cost as much as the rows: gone with the search
    TResultRows rows = GroupRows(m_records, groups.Files);
    m_records = TDupRecords();  // and so do the records, once the groups' rows are made
    std::vector<std::uint32_t> ids;
    ids.reserve(groups.Files.size());
    for (const TDupFile& file : groups.Files) ids.push_back(file.Group);
    m_model.SetRows(std::move(rows));
    m_model.SetGroups(std::move(ids));
    const bool cancelled = groups.Cancelled;
    const double seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
    emit searchFinished(FinishedStatusLine(m_visits.FolderCount(), m_model.rowCount(), seconds, false),
                        DupResultLine(static_cast<std::size_t>(m_model.rowCount()), cancelled), cancelled);
    m_cancel.Stop = false;
}

}  // namespace corvid

#include "duplicates/dup_run.h"

#include "duplicates/dup_row.h"
#include "engine/owner_queue.h"
#include "findpage/find_run.h"
#include "findpage/found_files_model.h"

namespace corvid {

TDupRun::TDupRun(TFoundFilesModel& model, TOwnerQueue& queue, std::shared_ptr<TChecksumReader> reader, QObject* parent)
    : QObject(parent),
      m_model(model),
      m_queue(queue),
      m_reader(reader ? std::move(reader) : std::make_shared<TFileCrc32Reader>()),
      m_engine(&queue),
      m_alive(std::make_shared<TDupRun*>(this)) {
    m_engine.Threaded = true;
    m_drainTimer.setInterval(100);
    connect(&m_drainTimer, &QTimer::timeout, this, &TDupRun::Drain);

    m_engine.OnSearchBegin = [this](TFindFile&) {
        m_model.Clear();
        m_groups.clear();
        m_clock.start();
        m_drainTimer.start();
        emit searchBegan();
    };
    m_engine.OnFolderChange = [this](TFindFile& engine, const std::string& folder, TFolderIgnore& ignore) {
        TFolderVisits::TVisit visit = m_visits.Enter(folder, m_ignoreJunctions, &engine);
        ignore = visit.Answer;
        std::lock_guard lock(m_mutex);
        ++m_foldersSeen;
        if (visit.Counted) m_lastFolder = QString::fromStdString(folder);
    };
    m_engine.OnFileMatch = [this](TFindFile&, const TFileDetails& info) {
        TResultRow row = MakeDupRow(info);
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(row));
    };
    m_engine.OnSearchFinish = [this](TFindFile& engine) {
        m_drainTimer.stop();
        Drain();
        emit comparingStarted(engine.Aborted());
        StartComparing();
    };
}

TDupRun::~TDupRun() {
    // Closing the window: the file being read is abandoned, and no posted task may find us.
    m_cancel.Quit = true;
    *m_alive = nullptr;
    if (m_compareThread.joinable()) m_compareThread.join();
}

void TDupRun::Start(bool ignoreJunctions, bool hideZeroSize) {
    if (Busy()) return;
    m_ignoreJunctions = ignoreJunctions;
    m_hideZeroSize = hideZeroSize;
    m_cancel.Stop = false;
    m_visits.Clear();
    {
        std::lock_guard lock(m_mutex);
        m_pending.clear();
        m_lastFolder.clear();
        m_foldersSeen = 0;
    }
    m_engine.Execute();
}

void TDupRun::Drain() {
    TResultRows batch;
    QString folder;
    int folders = 0;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_pending);
        folder = m_lastFolder;
        folders = m_foldersSeen;
    }
    m_model.AppendRows(std::move(batch));
    emit collecting(folders, folder);
}

void TDupRun::StartComparing() {
    m_comparing = true;
    TResultRows rows = m_model.Rows();
    TDetectionOptions options;
    options.HideZeroSize = m_hideZeroSize;
    std::weak_ptr<TDupRun*> alive = m_alive;
    TOwnerQueue* queue = &m_queue;
    auto reader = m_reader;
    // Rows are read off the window's thread; progress and the result come back through the queue.
    m_compareThread = std::thread([rows = std::move(rows), options, alive, queue, reader, cancel = &m_cancel]() mutable {
        auto progress = [alive, queue](const TComparingStep& step) {
            const int gauge = ComparingGauge(step.Index, step.Count);
            const QString caption = ComparingCaption(step.Bytes);
            const QString path = step.Path;
            queue->Post([alive, gauge, caption, path] {
                if (auto a = alive.lock(); a && *a) emit (*a)->comparing(gauge, caption, path);
            });
        };
        auto detection = std::make_shared<TDetection>(sortiranja(std::move(rows), *reader, options, *cancel, progress));
        queue->Post([alive, detection] {
            if (auto a = alive.lock(); a && *a) (*a)->FinishComparing(std::move(*detection));
        });
    });
}

void TDupRun::FinishComparing(TDetection detection) {
    if (m_compareThread.joinable()) m_compareThread.join();
    m_comparing = false;
    m_groups = detection.Groups;
    std::vector<QString> shades = napravibosl(detection.Rows, detection.Groups);
    const bool cancelled = detection.Cancelled;
    m_model.SetRows(std::move(detection.Rows));
    m_model.SetShades(std::move(shades));
    const double seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
    emit searchFinished(FinishedStatusLine(m_visits.FolderCount(), m_model.rowCount(), seconds, false),
                        DupResultLine(static_cast<std::size_t>(m_model.rowCount()), cancelled), cancelled);
    m_cancel.Stop = false;
}

}  // namespace corvid

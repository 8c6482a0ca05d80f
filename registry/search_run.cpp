#include "registry/search_run.h"

namespace corvid {

TRegSearchRun::TRegSearchRun(TOwnerQueue& queue, QObject* parent)
    : QObject(parent), m_queue(queue), m_alive(std::make_shared<TRegSearchRun*>(this)) {
    // A status line per visited key would flood the window: the latest is shown ten times a second.
    m_sampler.setInterval(100);
    connect(&m_sampler, &QTimer::timeout, this, &TRegSearchRun::SampleVisiting);
}

TRegSearchRun::~TRegSearchRun() {
    m_cancel.Cancel();
    *m_alive = nullptr;
    if (m_worker.joinable()) m_worker.join();
}

bool TRegSearchRun::Start(const std::string& prefix, THive hive, const TRegSearchRequest& request) {
    if (m_busy) return false;
    if (m_worker.joinable()) m_worker.join();
    m_busy = true;
    m_hive = static_cast<int>(hive);
    m_cancel.Clear();
    m_live.Set(request.Text, request.MatchWholeString, request.CaseSensitive);
    {
        std::lock_guard lock(m_visiting->Mutex);
        m_visiting->Path.clear();
    }
    m_shownPath.clear();
    m_sampler.start();

    std::weak_ptr<TRegSearchRun*> alive = m_alive;
    TOwnerQueue* queue = &m_queue;
    auto visiting = m_visiting;
    const int hiveIndex = m_hive;
    // Posts `task` to the window's thread, where it runs unless this run is gone by then.
    auto post = [alive, queue](std::function<void(TRegSearchRun&)> task) {
        queue->Post([alive, task = std::move(task)] {
            if (auto a = alive.lock(); a && *a) task(**a);
        });
    };
    m_worker = std::thread([this, prefix, hive, request, post, visiting, hiveIndex] {
        // The loader and the cancel and live options are used by this thread alone while it runs;
        // the window thread only cancels and changes the options, which are safe from any thread.
        std::shared_ptr<const TRegistry> registry = m_loader.Load(prefix);
        const QString notes = QString::fromStdString(registry->StatusText());
        post([notes](TRegSearchRun& run) { emit run.registryNotes(notes); });

        TRegWalkHooks hooks;
        hooks.OnVisit = [visiting](std::string_view path) {
            std::lock_guard lock(visiting->Mutex);
            visiting->Path.assign(path);
        };
        hooks.OnHits = [post, hiveIndex](TRegHits&& batch) {
            auto shared = std::make_shared<TRegHits>(std::move(batch));
            post([shared, hiveIndex](TRegSearchRun& run) { emit run.hitsArrived(hiveIndex, *shared); });
        };
        TRegWalkResult result = RunRegistrySearch(*registry, hive, request, m_cancel, hooks, {}, &m_live);
        // The result holds no hits (they went in batches) but stays movable only: it is shared.
        auto ended = std::make_shared<const TRegWalkResult>(std::move(result));
        post([ended](TRegSearchRun& run) { run.Finish(*ended); });
    });
    return true;
}

void TRegSearchRun::SampleVisiting() {
    QString path;
    {
        std::lock_guard lock(m_visiting->Mutex);
        path = QString::fromStdString(m_visiting->Path);
    }
    if (path.isEmpty() || path == m_shownPath) return;
    m_shownPath = path;
    emit visiting(path);
}

void TRegSearchRun::Finish(const TRegWalkResult& result) {
    if (m_worker.joinable()) m_worker.join();
    m_sampler.stop();
    m_busy = false;
    emit finished(m_hive, result.Cancelled, QString::fromStdString(result.Error),
                  QString::fromStdString(result.LastVisitedPath));
}

}  // namespace corvid

#pragma once
// A registry search as the window sees it: the prefix's registry is loaded (parsed once, again only
// when a file changed) and one hive walked on a worker thread, while the window keeps working. The
// hits reach the window in walk order, in batches; the key being visited is sampled for the
// status line; the end comes after the last batch.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/owner_queue.h"
#include "platform/registry/registry.h"
#include "registry/reg_hits.h"
#include "registry/registry_walk.h"
#include "registry/search_request.h"

namespace corvid {

class TRegSearchRun : public QObject {
    Q_OBJECT
  public:
    // `queue` posts to this object's thread (the window's); it must outlive the run.
    explicit TRegSearchRun(TOwnerQueue& queue, QObject* parent = nullptr);
    // Cancels a walk in progress and waits for its worker.
    ~TRegSearchRun() override;

    bool Busy() const { return m_busy; }
    int Hive() const { return m_hive; }
    // Starts a search of `hive` of the prefix's registry; false when one runs already.
    bool Start(const std::string& prefix, THive hive, const TRegSearchRequest& request);
    // Cancel: the walk stops at the next key it examines; the hits so far stay.
    void Cancel() { m_cancel.Cancel(); }
    // The search box and the two boxes a running test reads.
    TRegLiveOptions& Live() { return m_live; }

  signals:
    // What the registry's files said (a missing prefix, a running Wine server), when they were read.
    void registryNotes(const QString& text);
    void hitsArrived(int hive, const TRegHits& batch);
    // The key being visited, sampled for the status line.
    void visiting(const QString& keyPath);
    // After the last batch. `error` is empty unless the walk ended on a failure.
    void finished(int hive, bool cancelled, const QString& error, const QString& lastVisited);

  private:
    void SampleVisiting();
    void Finish(const TRegWalkResult& result);

    TOwnerQueue& m_queue;
    TRegistryLoader m_loader;
    TRegCancel m_cancel;
    TRegLiveOptions m_live;
    bool m_busy = false;
    int m_hive = 0;
    QTimer m_sampler;
    QString m_shownPath;
    std::thread m_worker;
    // Lets tasks posted by the worker find out that this run is gone.
    std::shared_ptr<TRegSearchRun*> m_alive;

    struct TVisiting {
        std::mutex Mutex;
        std::string Path;
    };
    std::shared_ptr<TVisiting> m_visiting = std::make_shared<TVisiting>();
};

}  // namespace corvid

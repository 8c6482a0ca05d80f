#pragma once
// A registry search as the window sees it: the chosen source's registry is loaded (read once, again
// only when a file changed: registry_source.h) and one hive, or all five, walked on a background job's
// thread, while the window keeps working; a large hive is read there too. The hits reach the window in walk
// order, in batches; the key being visited is sampled for the status line; the end comes after the last
// batch.

#include <QObject>
#include <memory>
#include <string>

#include "platform/desktop/background_job.h"
#include "platform/desktop/job_inbox.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_source.h"
#include "registry/reg_hits.h"
#include "registry/registry_walk.h"
#include "registry/search_request.h"

namespace corvid {

class TRegSearchRun : public QObject {
    Q_OBJECT
  public:
    // `loader` reads the registries (shared with the pages' other readers); nothing given: one of its own.
    explicit TRegSearchRun(std::shared_ptr<TRegSourceLoader> loader = nullptr, QObject* parent = nullptr);
    // Cancels a walk in progress and waits for it.
    ~TRegSearchRun() override;

    bool Busy() const { return m_job.Busy(); }
    // The result tab the run fills.
    int Hive() const { return m_hive; }
    // Starts a search of `hives` of the source's registry, for the result tab `tab`; false when one
    // runs already.
    bool Start(const TRegSource& source, int tab, std::vector<THive> hives, const TRegSearchRequest& request);
    // The registry the last run read (its files are kept open, for a .reg export of its hits); null
    // before a first run, while a run goes on, and when the source could not be read.
    std::shared_ptr<const TRegistry> LastRegistry() const { return Busy() ? nullptr : m_registry; }
    // Why the last run's source could not be read (no Windows installation, no hive file); empty when
    // it was, and while a run goes on.
    std::string LoadError() const { return Busy() ? std::string() : m_loadError; }
    // Cancel: the walk stops at the next key it examines; the hits so far stay.
    void Cancel() { m_job.Cancel(); }
    // The search box and the two boxes a running test reads.
    TRegLiveOptions& Live() { return m_live; }

  signals:
    // What the registry's files said (a missing prefix, a running Wine server), when they were read,
    // and the value lines found unreadable at the end.
    void registryNotes(const QString& text);
    void hitsArrived(int hive, const TRegHits& batch);
    // The key being visited, sampled for the status line.
    void visiting(const QString& keyPath);
    // After the last batch. `error` is empty unless the walk ended on a failure.
    void finished(int hive, bool cancelled, const QString& error, const QString& lastVisited);

  private:
    void Drain();
    void Finish(const std::string& jobError);

    int m_hive = 0;
    QString m_shownPath;
    // Used by the job's thread alone while it runs; the window only cancels and changes the live
    // options, which are safe from any thread.
    std::shared_ptr<TRegSourceLoader> m_loader;
    std::string m_loadError;
    TRegCancel m_cancel;
    TRegLiveOptions m_live;
    TRegWalkResult m_result;
    std::shared_ptr<const TRegistry> m_registry;
    // Left by the job's thread for the window's.
    TSampledValue<std::string> m_notes;
    TBatchInbox<TRegHits> m_hits;
    TSampledValue<std::string> m_visiting;

    // Last, so it is destroyed first: destroying a busy job cancels the walk and waits for it, which
    // still uses the members above.
    TBackgroundJob m_job;
};

}  // namespace corvid

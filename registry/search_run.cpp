/*
 * Runs a registry search on a job's thread and passes its results to the window as signals. Start
 * resets the state of the previous run, then the job loads the source and walks the hives, leaving
 * notes, hit batches and the visited path in shared holders. Drain empties those holders on each
 * tick, and Finish reports how the run ended.
 */
#include "registry/search_run.h"

namespace corvid {

TRegSearchRun::TRegSearchRun(std::shared_ptr<TRegSourceLoader> loader, QObject* parent)
    : QObject(parent), m_loader(loader ? std::move(loader) : std::make_shared<TRegSourceLoader>()) {}

TRegSearchRun::~TRegSearchRun() = default;

bool TRegSearchRun::Start(const TRegSource& source, int tab, std::vector<THive> hives,
                          const TRegSearchRequest& request) {
    // Everything reset below is used by the job's thread during a run, so a busy object must be
    // left untouched.
    if (Busy()) return false;
    m_hive = tab;
    // A cancel left from the previous run would otherwise stop this one.
    m_cancel.Clear();
    m_live.Set(request.Text, request.MatchWholeString, request.CaseSensitive);
    m_notes.Clear();
    m_hits.Clear();
    m_visiting.Clear();
    m_shownPath.clear();
    m_result = {};
    m_registry.reset();
    m_loadError.clear();

    return m_job.Start(
        [this, source, hives = std::move(hives), request](const TJobCancel&) {
            TRegSourceLoad load = m_loader->Load(source);
            if (!load.Registry) {
                // The walk is skipped and m_result stays empty, so the reason travels through the
                // notes and LoadError rather than as a walk error.
                m_loadError = load.Error;
                m_notes.Set(load.Error);
                return;
            }
            std::shared_ptr<const TRegistry> registry = std::move(load.Registry);
            // Shared with the member so that the registry outlives the job for LastRegistry.
            m_registry = registry;
            std::string notes = registry->StatusText();
            // A Wine prefix's files may be up to 30 seconds old, and the volatile keys are not in them.
            if (!registry->Offline() && registry->PrefixFound() && WineServerRunning(source.Path))
                notes += (notes.empty() ? "" : " ") + std::string(kWineServerRunningNote);
            m_notes.Set(notes);
            TRegWalkHooks hooks;
            hooks.OnVisit = [this](std::string_view path) { m_visiting.Set(std::string(path)); };
            hooks.OnHits = [this](TRegHits&& batch) { m_hits.Push(std::move(batch)); };
            m_result = RunRegistrySearch(*registry, hives, request, m_cancel, hooks, {}, &m_live);
            // The earlier notes are repeated in front, because this Set takes the place of the
            // previous text.
            if (m_result.SkippedValueLines > 0)
                m_notes.Set(notes + (notes.empty() ? "" : " ") + std::to_string(m_result.SkippedValueLines) +
                            " value line(s) could not be read and were skipped.");
        },
        {.OnTick = [this] { Drain(); },
         .OnFinish = [this](const std::string& error) { Finish(error); },
         .OnCancel = [this] { m_cancel.Cancel(); }});
}

void TRegSearchRun::Drain() {
    // The notes first: they were left before any hit.
    if (std::optional<std::string> notes = m_notes.TakeChanged())
        emit registryNotes(QString::fromStdString(*notes));
    for (const TRegHits& batch : m_hits.Take()) emit hitsArrived(m_hive, batch);
    if (std::optional<std::string> path = m_visiting.TakeChanged()) {
        const QString shown = QString::fromStdString(*path);
        // One key may be sampled on several ticks; only a change of path is signalled.
        if (!shown.isEmpty() && shown != m_shownPath) {
            m_shownPath = shown;
            emit visiting(shown);
        }
    }
}

void TRegSearchRun::Finish(const std::string& jobError) {
    // The walk's own error wins; the job's is used only when the walk left none.
    const std::string& error = m_result.Error.empty() ? jobError : m_result.Error;
    emit finished(m_hive, m_result.Cancelled, QString::fromStdString(error),
                  QString::fromStdString(m_result.LastVisitedPath));
}

}  // namespace corvid

/*
 * Answers a request from the name index on a background job and feeds the rows to the list's
 * model. A request waits in a single slot, where a newer one replaces it, until StartPending moves
 * it into the job; that happens when the settle timer runs out, at once for RunNow, or when a
 * cancelled job ends. The job leaves rows and a status line in inboxes; Drain moves the rows into
 * the model, and Finish either starts the waiting request or announces the answer. One cancel
 * flag, shared by both threads, stops the query and keeps late rows out of the list.
 */
#include "ui/file_pages/instant_search.h"

#include <sys/stat.h>

#include <QMetaObject>
#include <algorithm>
#include <cerrno>

#include "findpage/find_run.h"
#include "index/index_query.h"
#include "index/index_status.h"
#include "index/live_index.h"
#include "platform/file_attributes.h"
#include "results/result_list_model.h"

namespace corvid {
namespace {

// Rows handed to the window at once: a tick moves them into the list without a pause to notice.
constexpr std::size_t kRowsPerBatch = 4096;

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A hit as the walk's row for the same file: values only, each folder's path made once.
TResultRow HitRow(const TNameIndex& index, const TIndexHit& hit, std::uint32_t& lastFolder,
                  std::shared_ptr<const std::string>& folderPath) {
    // A path is made only when the folder differs from the previous hit's: folders 7, 7, 9 make
    // two strings, and the first two rows share one. The null test covers the first hit.
    if (!folderPath || lastFolder != hit.Folder) {
        folderPath = std::make_shared<const std::string>(index.FolderPath(hit.Folder));
        lastFolder = hit.Folder;
    }
    const TIndexEntry& entry = index.Entries()[hit.Entry];
    const TIndexDetails& details = index.Details()[hit.Entry];
    TResultRow row;
    row.Folder = folderPath;
    row.Name = index.Name(entry);
    row.Size = details.Size;
    row.Modified = FileTimeToLocalDateTime(FromNanoseconds(details.Modified));
    row.Kind = (entry.Attr & kAttrDirectory) != 0 ? TRowKind::Folder : TRowKind::File;
    row.ImageIndex = row.IsFolder() ? 1 : 0;
    return row;
}

}  // namespace

TInstantSearch::TInstantSearch(TLiveIndex* index, TResultListModel& model, QObject* parent)
    : QObject(parent), m_index(index), m_model(model) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettle);
    connect(&m_settle, &QTimer::timeout, this, &TInstantSearch::StartPending);
    // Rows another search or a reopened list put there are not this search's to check.
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Resets made by Drain and Finish are told from others by m_settingRows, so both have to
        // hold it true around their calls on the model.
        if (!m_settingRows) m_ownRows = false;
    });
    // m_checked goes by row number, so anything that renumbers rows empties it. Appended rows
    // leave earlier numbers alone, which is why insertion is not connected.
    const auto forget = [this] { m_checked.clear(); };
    connect(&m_model, &QAbstractItemModel::modelReset, this, forget);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, forget);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, forget);
    if (m_index)
        m_index->SetStateListener([this] {
            // Queued, so the signal is emitted on this object's thread whichever thread changes
            // the index's state.
            QMetaObject::invokeMethod(
                this, [this] { emit readyChanged(); }, Qt::QueuedConnection);
        });
}

TInstantSearch::~TInstantSearch() {
    if (m_index) m_index->SetStateListener({});
}

bool TInstantSearch::Ready() const {
    return m_index && m_index->State() == TLiveIndexState::Ready;
}

QString TInstantSearch::NotReadyReason() const {
    if (!m_index) return QStringLiteral("No index of names is kept.");
    switch (m_index->State()) {
        case TLiveIndexState::Ready:
            return {};
        case TLiveIndexState::Loading:
            return QStringLiteral("The index of names is being loaded.");
        case TLiveIndexState::Building:
            return QStringLiteral("The index of names is being built.");
        case TLiveIndexState::Failed:
            return QStringLiteral("The index of names could not be loaded: %1")
                .arg(QString::fromStdString(m_index->Problem()));
        case TLiveIndexState::Stopped:
            break;
    }
    return QStringLiteral("No index of names is kept.");
}

std::optional<bool> TInstantSearch::Covers(const TSearchCriteria& criteria) const {
    if (!Ready() || criteria.Files.GetTargetPaths().empty()) return false;
    bool covered = false;
    // A failed TryRead means "not known now" and must stay distinct from false, which would tell
    // the caller that the location is not held.
    if (!m_index->TryRead(
            [&](const TNameIndex& index) { covered = UncoveredTargets(index, criteria).empty(); }))
        return std::nullopt;
    return covered;
}

// Each call restarts the full pause: requests at 0, 50 and 100 ms start one query at 220 ms, for
// the last of them. A cancelled job ending sooner does not start it early, as StartPending returns
// while the timer runs.
void TInstantSearch::Schedule(TSearchCriteria criteria) {
    m_pending = std::move(criteria);
    // The answer to the last text is no longer wanted.
    if (m_job.Busy()) m_job.Cancel();
    m_settle.start();
}

void TInstantSearch::RunNow(TSearchCriteria criteria) {
    m_pending = std::move(criteria);
    m_settle.stop();
    // A busy job only gets cancelled here; its Finish then finds the waiting request and starts
    // it, the timer being stopped.
    if (m_job.Busy())
        m_job.Cancel();
    else
        StartPending();
}

void TInstantSearch::Stop() {
    m_settle.stop();
    m_pending.reset();
    m_job.Cancel();
}

void TInstantSearch::StartPending() {
    // A cancelled query still running starts the next one when it finishes.
    if (!m_pending || m_job.Busy() || m_settle.isActive()) return;
    TSearchCriteria criteria = std::move(*m_pending);
    m_pending.reset();
    // Drain takes nothing after a cancel, so rows of the previous query may still lie in the inbox
    // and would otherwise show up in this answer. Resetting the shared state, the cancel flag
    // included, is sound only because no job runs at this point.
    m_rows.Clear();
    m_status.Clear();
    m_cancel = false;
    m_firstBatch = true;
    m_job.Start(
        [this, criteria = std::move(criteria)](const TJobCancel&) {
            // Hits are numbers into the index, so the rows are built inside the same Read as the
            // search. They hold values only and can be used after it returns.
            const bool ready = m_index->Read([&](const TNameIndex& index) {
                const auto started = std::chrono::steady_clock::now();
                const TIndexSearch search = SearchIndex(index, criteria, {.Cancel = &m_cancel});
                m_queryMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now() - started)
                                    .count();
                std::uint32_t lastFolder = kNoFolder;
                std::shared_ptr<const std::string> folderPath;
                TResultRows batch;
                for (const TIndexHit& hit : search.Hits) {
                    if (m_cancel) return;
                    batch.push_back(HitRow(index, hit, lastFolder, folderPath));
                    // 10000 hits arrive as batches of 4096, 4096 and 1808. The exchange leaves an
                    // empty batch to go on filling.
                    if (batch.size() == kRowsPerBatch) m_rows.Push(std::exchange(batch, {}));
                }
                m_rows.Push(std::move(batch));
                m_status.Set(IndexStatusLine(index, NowSeconds()));
            });
            // An index that could not be read counts as a cancelled query, so Finish leaves the
            // list's rows as they are.
            if (!ready) m_cancel = true;
        },
        {.OnTick = [this] { Drain(); },
         .OnFinish = [this](const std::string&) { Finish(); },
         .OnCancel = [this] { m_cancel = true; }});
}

void TInstantSearch::Drain() {
    if (m_cancel) return;
    TResultRows rows = m_rows.Take();
    if (rows.empty()) return;
    m_settingRows = true;
    if (m_firstBatch) {
        // Replaced in one go, so the list never flashes empty between two keys.
        m_model.SetRows(std::move(rows));
        m_model.SetMissingMarksOn(false);
        m_firstBatch = false;
        m_ownRows = true;
    } else {
        m_model.AppendRows(std::move(rows));
    }
    m_settingRows = false;
}

void TInstantSearch::Finish() {
    const bool cancelled = m_cancel;
    if (!cancelled) m_lastQuery = std::chrono::microseconds(m_queryMicros.load());
    const std::optional<std::string> status = m_status.TakeChanged();
    // m_firstBatch still being true means that no row reached the list. Finish does not empty
    // m_rows itself, so this needs the last Drain to have run before it.
    if (!cancelled && m_firstBatch) {
        // Nothing found: the last text's rows go.
        m_settingRows = true;
        m_model.Clear();
        m_settingRows = false;
        m_ownRows = true;
        m_firstBatch = false;
    }
    // A replaced query is not announced: answered comes once, after the last request of the chain.
    if (m_pending) {
        StartPending();
        return;
    }
    emit answered(status ? QString::fromStdString(*status) : QString(), cancelled);
}

void TInstantSearch::CheckShownRows(int first, int last) {
    if (!m_ownRows || first < 0) return;
    last = std::min(last, m_model.rowCount() - 1);
    // Rows appended since the last check get a false entry here; earlier results are kept.
    if (m_checked.size() < static_cast<std::size_t>(m_model.rowCount()))
        m_checked.resize(static_cast<std::size_t>(m_model.rowCount()), false);
    bool marked = false;
    for (int row = first; row <= last; ++row) {
        const auto at = static_cast<std::size_t>(row);
        if (m_checked[at]) continue;
        m_checked[at] = true;
        const TResultRow& r = m_model.Row(row);
        if (r.MissingMarks > 0) continue;
        struct stat st {};
        // lstat looks at the link itself, so a link whose target is gone still counts as present.
        // Other errors, such as a denied folder, prove nothing about the file and leave the row
        // unmarked.
        if (::lstat(r.FullPathBytes().c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            m_model.AppendMissingMark(row);
            marked = true;
        }
    }
    if (marked) {
        m_model.RefreshMissingMarks();
        m_model.SetMissingMarksOn(true);
    }
}

}  // namespace corvid

#include "findpage/find_run.h"

#include "platform/file_attributes.h"
#include "results/result_list_model.h"
#include "results/status_line.h"

namespace corvid {

TFindRun::TFindRun(TResultListModel& model, TOwnerQueue& queue, QObject* parent)
    : QObject(parent), m_model(model), m_engine(&queue) {
    m_engine.Threaded = true;
    m_drainTimer.setInterval(100);
    connect(&m_drainTimer, &QTimer::timeout, this, &TFindRun::Drain);

    m_engine.OnSearchBegin = [this](TFindFile&) {
        m_model.Clear();
        m_clock.start();
        m_drainTimer.start();
        emit searchBegan();
    };
    CollectInto(m_engine, m_visits, m_inbox, m_ignoreJunctions,
                [this](const TFileDetails& info) { return MakeRow(info); });
    m_engine.OnSearchFinish = [this](TFindFile& engine) {
        m_drainTimer.stop();
        Drain();  // the finish comes after the worker's last match: nothing is left behind
        double seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
        emit searchFinished(
            FinishedStatusLine(m_visits.FolderCount(), m_model.rowCount(), seconds, engine.Aborted()));
    };
}

TFindRun::~TFindRun() = default;

void TFindRun::Start(bool ignoreJunctions, bool drawIcons) {
    if (m_engine.Busy()) return;
    m_ignoreJunctions = ignoreJunctions;
    m_drawIcons = drawIcons;
    m_visits.Clear();
    m_inbox.Clear();
    m_shownFolder.clear();
    m_lastFolder.reset();
    m_engine.Execute();
}

TResultRow TFindRun::MakeRow(const TFileDetails& info) {
    // Values only: the texts are made when the list shows a row, so the walk pays for none.
    TResultRow row;
    // Rows of one folder share one copy of its path.
    if (!m_lastFolder || *m_lastFolder != info.Folder)
        m_lastFolder = std::make_shared<const std::string>(info.Folder);
    row.Folder = m_lastFolder;
    row.Name = info.Name;
    row.Size = info.FileSize;
    row.Modified = info.ModifiedTime;
    row.Kind = (info.Attr & kAttrDirectory) != 0 ? TRowKind::Folder : TRowKind::File;
    row.List = m_drawIcons ? TRowList::Found : TRowList::FoundPlain;
    row.ImageIndex = row.IsFolder() ? 1 : 0;
    return row;
}

void TFindRun::Drain() {
    TRowInbox::TTaken taken = m_inbox.Take();
    m_model.AppendRows(std::move(taken.Rows));
    if (taken.Folder != m_shownFolder) {
        m_shownFolder = taken.Folder;
        emit folderShown(taken.Folder);
    }
}

}  // namespace corvid

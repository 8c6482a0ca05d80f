#include "findpage/find_run.h"

#include <QDateTime>
#include <QHash>
#include <QMimeDatabase>
#include <cstdio>

#include "engine/format_size.h"
#include "results/result_list_model.h"
#include "results/sort_keys.h"
#include "results/status_line.h"
#include "platform/file_attributes.h"

namespace corvid {
namespace {

// The Modified text by hand: QDateTime's formatter, then snprintf, cost a tenth of a large search.
QString ModifiedTextOf(TDateTime value) {
    TDateTimeFields f = DecodeDateTime(value);
    char buf[20];
    auto put = [&buf](int at, int number, int digits) {
        for (int i = digits - 1; i >= 0; --i, number /= 10)
            buf[at + i] = static_cast<char>('0' + number % 10);
    };
    put(0, f.Year, 4);
    buf[4] = '-';
    put(5, f.Month, 2);
    buf[7] = '-';
    put(8, f.Day, 2);
    if (f.Hour == 0 && f.Minute == 0 && f.Second == 0) return QString::fromLatin1(buf, 10);
    buf[10] = ' ';
    put(11, f.Hour, 2);
    buf[13] = ':';
    put(14, f.Minute, 2);
    buf[16] = ':';
    put(17, f.Second, 2);
    return QString::fromLatin1(buf, 19);
}

// Type names by extension, looked up once per extension and search (the worker's own copy).
QString TypeName(const QString& name, QHash<QString, QString>& cache) {
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString ext = dot < 0 ? QString() : name.mid(dot).toLower();
    auto it = cache.constFind(ext);
    if (it != cache.constEnd()) return *it;
    static const QMimeDatabase db;  // thread-safe
    QString comment = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
    if (comment.size() > 80) comment.truncate(80);
    cache.insert(ext, comment);
    return comment;
}

thread_local QHash<QString, QString> t_typeNames;

}  // namespace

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
    m_lastFolderStd.clear();
    m_lastFolderText.clear();
    m_engine.Execute();
}

TResultRow TFindRun::MakeRow(const TFileDetails& info) {
    TResultRow row;
    row.Caption = QString::fromStdString(info.Name);
    // Rows of one folder share one copy of its path.
    if (info.Folder != m_lastFolderStd) {
        m_lastFolderStd = info.Folder;
        m_lastFolderText = QString::fromStdString(info.Folder);
    }
    const bool folder = (info.Attr & kAttrDirectory) != 0;
    QString size = (folder && !m_drawIcons) ? QStringLiteral("Folder")
                                            : QString::fromStdString(FormatFileSize(info.FileSize));
    QString type;
    if (m_drawIcons) type = folder ? QStringLiteral("Directory") : TypeName(row.Caption, t_typeNames);
    row.Cells = {m_lastFolderText, size, ModifiedTextOf(info.ModifiedTime), type};
    row.ImageIndex = folder ? 1 : 0;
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

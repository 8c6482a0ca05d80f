/*
 * Formats the times, sizes and type names of result rows. Time and size texts are built on each
 * call, while FileTypeName keeps its answers in a cache that threads share under a mutex.
 */
#include "results/row_texts.h"

#include <QHash>
#include <QMimeDatabase>
#include <mutex>

#include "engine/format_size.h"

namespace corvid {

QString ModifiedText(TDateTime local) {
    // By hand: QDateTime's formatter, then snprintf, cost a tenth of a large search's listing.
    const TDateTimeFields f = DecodeDateTime(local);
    char buf[20];
    // Writes the last digit first and so pads with zeros: put(5, 7, 2) sets buf[6] to '7' and
    // buf[5] to '0'.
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

QString FileSizeText(std::int64_t size) {
    return QString::fromStdString(FormatFileSize(size));
}

QString KilobyteText(std::int64_t size) {
    // Sizes are never negative; a bad one shows as 0KB rather than as a negative count.
    const std::uint64_t bytes = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    // 1,025 bytes give 1 and a remainder, so "2KB"; 2,048 bytes divide evenly and give "2KB" as
    // well.
    return QString::number(bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0)) + QStringLiteral("KB");
}

QString FileTypeName(const QString& name) {
    static std::mutex mutex;
    static QHash<QString, QString> byExtension;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot).toLower();
    {
        std::lock_guard lock(mutex);
        auto it = byExtension.constFind(ext);
        if (it != byExtension.constEnd()) return *it;
    }
    // The mutex is not held during the lookup, so two threads may look up one extension at once;
    // the later insert replaces the earlier entry.
    static const QMimeDatabase db;  // thread-safe
    QString comment = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
    if (comment.size() > 80) comment.truncate(80);
    std::lock_guard lock(mutex);
    byExtension.insert(ext, comment);
    return comment;
}

}  // namespace corvid

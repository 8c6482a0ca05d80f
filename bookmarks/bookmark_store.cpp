#include "bookmarks/bookmark_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/desktop/dialogs.h"
#include "platform/desktop/whole_save.h"

namespace corvid {

void SortStoreLines(TStoreLines& lines) {
    const QCollator collator = StoreCollator();
    std::vector<QString> texts;
    texts.reserve(lines.size());
    for (const QByteArray& line : lines) texts.push_back(QString::fromUtf8(line));
    std::vector<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return CompareStoreText(collator, texts[a], texts[b]) < 0;
    });
    TStoreLines sorted;
    sorted.reserve(lines.size());
    for (qsizetype i : order) sorted.append(std::move(lines[i]));
    lines = std::move(sorted);
}

// The line is looked up by its bytes, not ignoring letter case: two bookmarks may differ in case only,
// and an edit must reach the one it was aimed at.
bool ReplaceStoreLine(TStoreLines& lines, const QByteArray& oldLine, const QByteArray& newLine) {
    SortStoreLines(lines);
    const qsizetype at = lines.indexOf(oldLine);
    if (at < 0) return false;
    lines[at] = newLine;
    return true;
}

bool RemoveStoreLine(TStoreLines& lines, const QByteArray& line) {
    SortStoreLines(lines);
    const qsizetype at = lines.indexOf(line);
    if (at < 0) return false;
    lines.removeAt(at);
    return true;
}

void RemoveCategoryLines(TStoreLines& lines, const QByteArray& category) {
    const QString key = CategoryKey(category);
    lines.removeIf([&](const QByteArray& line) { return CategoryKey(LineCategory(line)) == key; });
}

void RenameCategoryLines(TStoreLines& lines, const QByteArray& oldName, const QByteArray& newName) {
    const QString key = CategoryKey(oldName);
    for (QByteArray& line : lines)
        if (CategoryKey(LineCategory(line)) == key) line = LineWithCategory(line, newName);
}

void TidyStoreLines(TStoreLines& lines) {
    lines.removeIf(IsBlankStoreLine);
    SortStoreLines(lines);
}

TBookmarkStore::TBookmarkStore(const QString& dataFolder, Dialogs& dialogs)
    : m_path(dataFolder + kStoreFileName), m_dialogs(dialogs) {}

bool TBookmarkStore::Exists() const {
    return QFileInfo::exists(m_path);
}

std::optional<TStoreLines> TBookmarkStore::Read(bool report) {
    std::optional<QByteArray> bytes = ReadBytes(report);
    if (!bytes) return std::nullopt;
    return SplitStoreText(*bytes);
}

std::optional<QByteArray> TBookmarkStore::ReadBytes(bool report) {
    const QFileInfo info(m_path);
    if (!info.exists()) return QByteArray();
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (!report) return std::nullopt;
        m_dialogs.Message(QStringLiteral("Corvid"),
                          QStringLiteral("The bookmarks could not be read from \"%1\": %2")
                              .arg(QDir::toNativeSeparators(m_path), why),
                          TMessageIcon::Error);
        return std::nullopt;
    };
    // A FIFO or device would block the window or never end.
    if (!info.isFile()) return fail(QStringLiteral("it is not a file."));
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString() + QLatin1Char('.'));
    const QByteArray bytes = file.read(kMaxStoreBytes + 1);
    if (file.error() != QFileDevice::NoError) return fail(file.errorString() + QLatin1Char('.'));
    if (bytes.size() > kMaxStoreBytes)
        return fail(QStringLiteral("it is larger than %1 MB.").arg(kMaxStoreBytes / (1024 * 1024)));
    return bytes;
}

bool TBookmarkStore::Write(const TStoreLines& lines) {
    QString why;
    if (SaveWhole(m_path, JoinStoreText(lines), why)) return true;
    m_dialogs.Message(QStringLiteral("Corvid"),
                      QStringLiteral("The bookmarks could not be saved to \"%1\": %2. The file keeps its "
                                     "previous bookmarks.")
                          .arg(QDir::toNativeSeparators(m_path), why),
                      TMessageIcon::Error);
    return false;
}

void TBookmarkStore::ReportMissingLine() {
    m_dialogs.Message(QStringLiteral("Corvid"),
                      QStringLiteral("The bookmark is no longer in \"%1\": the file was changed meanwhile. "
                                     "Nothing was changed.")
                          .arg(QDir::toNativeSeparators(m_path)),
                      TMessageIcon::Error);
}

bool TBookmarkStore::AppendLine(TStoreLines& lines, const QByteArray& line) {
    lines.append(line);
    return Write(lines);
}

bool TBookmarkStore::ReplaceLine(TStoreLines& lines, const QByteArray& oldLine, const QByteArray& newLine) {
    if (!ReplaceStoreLine(lines, oldLine, newLine)) {
        ReportMissingLine();
        return false;
    }
    return Write(lines);
}

bool TBookmarkStore::RemoveLine(TStoreLines& lines, const QByteArray& line) {
    if (!RemoveStoreLine(lines, line)) {
        ReportMissingLine();
        return false;
    }
    return Write(lines);
}

bool TBookmarkStore::RemoveCategory(TStoreLines& lines, const QByteArray& category) {
    RemoveCategoryLines(lines, category);
    return Write(lines);
}

bool TBookmarkStore::RenameCategory(TStoreLines& lines, const QByteArray& oldName,
                                    const QByteArray& newName) {
    RenameCategoryLines(lines, oldName, newName);
    return Write(lines);
}

bool TBookmarkStore::Tidy() {
    if (!Exists()) return true;
    const std::optional<QByteArray> bytes = ReadBytes(true);
    if (!bytes) return false;
    TStoreLines lines = SplitStoreText(*bytes);
    TidyStoreLines(lines);
    // A tidy file is left alone.
    if (JoinStoreText(lines) == *bytes) return true;
    return Write(lines);
}

}  // namespace corvid

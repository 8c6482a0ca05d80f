#include "bookmarks/bookmark_store.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <vector>

#include "platform/desktop/dialogs.h"
#include "platform/file_replace.h"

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
    // A link counts even when it leads nowhere: nothing is written at its target.
    struct stat st {};
    return ::lstat(NativePath().c_str(), &st) == 0;
}

std::string TBookmarkStore::NativePath() const {
    return QFile::encodeName(m_path).toStdString();
}

std::optional<TStoreLines> TBookmarkStore::Read(bool report) {
    std::optional<QByteArray> bytes = ReadBytes(report);
    if (!bytes) return std::nullopt;
    return SplitStoreText(*bytes);
}

void TBookmarkStore::ReportUnread(const QString& why) {
    m_dialogs.Message(QStringLiteral("Corvid"),
                      QStringLiteral("The bookmarks could not be read from \"%1\": %2")
                          .arg(QDir::toNativeSeparators(m_path), why),
                      TMessageIcon::Error);
}

std::optional<QByteArray> TBookmarkStore::ReadBytes(bool report, TLinks links) {
    std::string bytes;
    const TReadResult read =
        ReadRegularFile(NativePath(), static_cast<std::size_t>(kMaxStoreBytes), bytes, links, true);
    if (read.Status == TReadStatus::Missing) return QByteArray();
    if (read.Ok()) return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (!report) return std::nullopt;
    switch (read.Status) {
        // A FIFO or device would block the window or never end.
        case TReadStatus::NotRegular:
            ReportUnread(QStringLiteral("it is not a file."));
            break;
        case TReadStatus::TooLarge:
            ReportUnread(QStringLiteral("it is larger than %1 MB.").arg(kMaxStoreBytes / (1024 * 1024)));
            break;
        default:
            ReportUnread(QString::fromLocal8Bit(std::strerror(read.Error)) + QLatin1Char('.'));
            break;
    }
    return std::nullopt;
}

bool TBookmarkStore::Write(const TStoreLines& lines) {
    // The path itself is replaced, a link there too: a save never writes into a file elsewhere.
    struct stat st {};
    const mode_t mode =
        ::lstat(NativePath().c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : 0644;
    const QByteArray bytes = JoinStoreText(lines);
    const int failed =
        ReplaceFileWhole(NativePath(), std::string_view(bytes.constData(), bytes.size()), mode);
    if (failed == 0) return true;
    m_dialogs.Message(
        QStringLiteral("Corvid"),
        QStringLiteral("The bookmarks could not be saved to \"%1\": %2. The file keeps its "
                       "previous bookmarks.")
            .arg(QDir::toNativeSeparators(m_path), QString::fromLocal8Bit(std::strerror(failed))),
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
    // Only a store this program could have written is rewritten: a link (perhaps to a file the user
    // keeps elsewhere, perhaps to nothing) and a file of another format stay exactly as they are.
    struct stat st {};
    if (::lstat(NativePath().c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        ReportLeftAlone(
            QStringLiteral("it is a link. A bookmark saved later replaces the link with a file "
                           "of its own."));
        return false;
    }
    const std::optional<QByteArray> bytes = ReadBytes(true, TLinks::Refuse);
    if (!bytes) return false;
    if (const QString why = StoreFormatProblem(*bytes); !why.isEmpty()) {
        ReportLeftAlone(why);
        return false;
    }
    TStoreLines lines = SplitStoreText(*bytes);
    TidyStoreLines(lines);
    // A tidy file is left alone.
    if (JoinStoreText(lines) == *bytes) return true;
    return Write(lines);
}

void TBookmarkStore::ReportLeftAlone(const QString& why) {
    m_dialogs.Message(QStringLiteral("Corvid"),
                      QStringLiteral("The bookmarks file \"%1\" was not tidied and is left as it is: %2")
                          .arg(QDir::toNativeSeparators(m_path), why),
                      TMessageIcon::Warning);
}

QString StoreFormatProblem(QByteArrayView bytes) {
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        return QStringLiteral("it is UTF-16 text, not the bookmarks' 8-bit text.");
    // Lines of text end in CR and LF; tabs and the description's code 7 are the only other control
    // characters a store holds. Zero bytes and the rest are another kind of file.
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' &&
            u != static_cast<unsigned char>(kDescriptionLineEnd))
            return QStringLiteral("it holds bytes that are not text.");
    }
    return {};
}

}  // namespace corvid

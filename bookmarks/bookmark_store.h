#pragma once
// The bookmark store "fdata.dat" in the data folder: reading it as lines, writing it back whole, and
// the few line operations by which the program changes it. Every write replaces the file through a
// temporary file beside it, so a crash or a full disk leaves the old store or the new one, never a
// mix. Failures are told through Dialogs in the program's words and leave the file as it was.

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string>

#include "bookmarks/store_line.h"
#include "platform/regular_file.h"

namespace corvid {

class Dialogs;

inline const QString kStoreFileName = QStringLiteral("fdata.dat");
// A hand-made store beyond this size is refused rather than read into memory; the store the program
// writes is a few kilobytes.
inline constexpr qint64 kMaxStoreBytes = 4 * 1024 * 1024;

// Pure operations on a list of lines, for the store and for tests.

// Ascending, ignoring letter case (the store's order); lines the order ranks alike keep their order.
void SortStoreLines(TStoreLines& lines);
// Sorts the list, then puts `newLine` where the first line equal to `oldLine` stood (the new line
// keeps that place even where it breaks the order). False, the list sorted but otherwise untouched,
// when no line equals `oldLine`.
bool ReplaceStoreLine(TStoreLines& lines, const QByteArray& oldLine, const QByteArray& newLine);
// Sorts the list and removes the first line equal to `line`; false when there is none.
bool RemoveStoreLine(TStoreLines& lines, const QByteArray& line);
// Every line of the category as the tree shows it (names equal ignoring letter case) goes; the other
// lines keep their order. Only the category field is compared: titles, descriptions and key paths
// holding the name do not count.
void RemoveCategoryLines(TStoreLines& lines, const QByteArray& category);
// The same lines get `newName` as their category field; nothing else of any line changes.
void RenameCategoryLines(TStoreLines& lines, const QByteArray& oldName, const QByteArray& newName);
// Sorted, without the lines made only of blanks and control characters.
void TidyStoreLines(TStoreLines& lines);
// Why the bytes are not a store this program writes (UTF-16, zero bytes and other control characters
// than tab, CR, LF and code 7), in the program's words; empty when they are one.
QString StoreFormatProblem(QByteArrayView bytes);

// The store file of one data folder.
class TBookmarkStore {
  public:
    // `dataFolder` ends in "/".
    TBookmarkStore(const QString& dataFolder, Dialogs& dialogs);

    QString Path() const { return m_path; }
    // Whether anything has the store's name, a link leading nowhere included.
    bool Exists() const;

    // The file's lines (a link followed). Empty when the file does not exist. A file that exists but
    // cannot be read, is not a plain file or is larger than kMaxStoreBytes is reported (unless
    // `report` is false) and gives nothing. The open never waits (a FIFO in its place).
    std::optional<TStoreLines> Read(bool report = true);
    // Replaces the file by `lines` (CR LF after each): the path itself is replaced, a link there too,
    // never the file a link names. Reported when it fails; the file then keeps its previous content.
    bool Write(const TStoreLines& lines);

    // The line operations; each writes the list over the file and reports failures. A line that is no
    // longer in the list (the file changed behind the page's back) is reported and nothing is written.
    bool AppendLine(TStoreLines& lines, const QByteArray& line);
    bool ReplaceLine(TStoreLines& lines, const QByteArray& oldLine, const QByteArray& newLine);
    bool RemoveLine(TStoreLines& lines, const QByteArray& line);
    bool RemoveCategory(TStoreLines& lines, const QByteArray& category);
    bool RenameCategory(TStoreLines& lines, const QByteArray& oldName, const QByteArray& newName);

    // Start-up's tidying: when the file exists, rewrites it sorted and without blank lines. Only a
    // regular file that reads as a store is tidied: a link, a binary or a UTF-16 file is left as it is
    // and reported (false).
    bool Tidy();

  private:
    std::string NativePath() const;
    std::optional<QByteArray> ReadBytes(bool report, TLinks links = TLinks::Follow);
    void ReportUnread(const QString& why);
    void ReportLeftAlone(const QString& why);
    void ReportMissingLine();

    QString m_path;
    Dialogs& m_dialogs;
};

}  // namespace corvid

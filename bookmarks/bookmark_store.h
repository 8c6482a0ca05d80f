#pragma once
// The bookmark store "fdata.dat" in the data folder: reading it as lines, writing it back whole, and
// the few line operations by which the program changes it. Every write replaces the file through a
// temporary file beside it, so a crash or a full disk leaves the old store or the new one, never a
// mix. Failures are told through Dialogs in the program's words and leave the file as it was.

#include <QString>
#include <optional>

#include "bookmarks/store_line.h"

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

// The store file of one data folder.
class TBookmarkStore {
  public:
    // `dataFolder` ends in "/".
    TBookmarkStore(const QString& dataFolder, Dialogs& dialogs);

    QString Path() const { return m_path; }
    bool Exists() const;

    // The file's lines. Empty when the file does not exist. A file that exists but cannot be read,
    // is not a plain file or is larger than kMaxStoreBytes is reported (unless `report` is false) and
    // gives nothing.
    std::optional<TStoreLines> Read(bool report = true);
    // Replaces the file by `lines` (CR LF after each). Reported when it fails; the file then keeps
    // its previous content.
    bool Write(const TStoreLines& lines);

    // The line operations; each writes the list over the file and reports failures. A line that is no
    // longer in the list (the file changed behind the page's back) is reported and nothing is written.
    bool AppendLine(TStoreLines& lines, const QByteArray& line);
    bool ReplaceLine(TStoreLines& lines, const QByteArray& oldLine, const QByteArray& newLine);
    bool RemoveLine(TStoreLines& lines, const QByteArray& line);
    bool RemoveCategory(TStoreLines& lines, const QByteArray& category);
    bool RenameCategory(TStoreLines& lines, const QByteArray& oldName, const QByteArray& newName);

    // Start-up's tidying: when the file exists, rewrites it sorted and without blank lines.
    bool Tidy();

  private:
    std::optional<QByteArray> ReadBytes(bool report);
    void ReportMissingLine();

    QString m_path;
    Dialogs& m_dialogs;
};

}  // namespace corvid

#pragma once
// One line of the bookmark store "fdata.dat": category "#" title "#" description "#" key path. A title
// or category holds no "#"; a description may. The key path is what follows the last "#", unless that
// is no key path (a key of its own named "#", as Wine makes them): then it begins after the last "#"
// that a root key's long name follows, since every key path stored begins with one.
// Lines stay the file's own bytes (UTF-8 when this program wrote them): an edit rebuilds only the line
// it is aimed at, and texts are decoded only to be shown or compared.

#include <QByteArray>
#include <QCollator>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvid {

inline constexpr char kFieldSeparator = '#';
// Ends every line of a description inside a stored line (code 7, BEL).
inline constexpr char kDescriptionLineEnd = '\x07';
// The root keys' long names, which every stored key path begins with.
inline constexpr const char* kStoredRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                   "HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

using TStoreLines = QList<QByteArray>;

// Splits the file's bytes at CR LF, a lone CR or a lone LF. A last line without a line end counts; a
// final line end adds no empty line. Empty lines in between are kept as they are.
TStoreLines SplitStoreText(QByteArrayView bytes);
// Every line followed by CR LF, the last one too.
QByteArray JoinStoreText(const TStoreLines& lines);

// A line made only of blanks and control characters (bytes up to 32): no bookmark.
bool IsBlankStoreLine(const QByteArray& line);

// Fields of a stored line. Category: before the first "#" (the whole line without one). Title:
// between the first and the second "#" (everything after the first when there is no second; empty
// without any "#").
QByteArray LineCategory(const QByteArray& line);
QByteArray LineTitle(const QByteArray& line);
// Everything after the first "#": title, description and key path (empty without any "#").
QByteArray LineAfterCategory(const QByteArray& line);

// The line with another category or title; the other fields keep their bytes.
QByteArray LineWithCategory(const QByteArray& line, const QByteArray& category);
QByteArray LineWithTitle(const QByteArray& line, const QByteArray& title);

// A text typed by the user as store bytes. A line break would split the bookmark in two: each one
// becomes a blank.
QByteArray StoreField(const QString& text);
// category "#" title "#" description "#" key path.
QByteArray ComposeStoreLine(const QString& category, const QString& title, const QByteArray& description,
                            const QString& keyPath);

// Readers of a tree row of a bookmark (a tab, then everything after the stored line's first "#").
// Title: after the tab up to the first "#" (to the end without one). Key path: after the "#" before it
// (see above; empty without any "#"). Description: between the first "#" and that one.
QString RowTitle(const QByteArray& row);
QString RowKeyPath(const QByteArray& row);
QByteArray RowDescription(const QByteArray& row);

// The description's lines as stored: each line followed by code 7, so n lines hold n separators. A
// line break inside a line starts another line.
QByteArray JoinDescription(const QStringList& lines);
// The stored description split at every code 7, empty pieces left out (empty lines stay in the file
// but are not shown).
QStringList SplitDescription(const QByteArray& description);

// Two category names the tree shows as one: equal once decoded and case-folded.
QString CategoryKey(const QByteArray& category);

// The store's order: ascending, ignoring letter case, by the user's locale. Texts the locale ranks
// alike are ordered by their folded form and then by their code units, so sorting is repeatable.
QCollator StoreCollator();
int CompareStoreText(const QCollator& collator, const QString& a, const QString& b);

}  // namespace corvid

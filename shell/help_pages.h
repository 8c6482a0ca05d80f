#pragma once
// The eight help pages the program carries inside itself as MHTML, written out to the data folder as
// "1.mht" to "8.mht" and read back from there to be shown. Page 7 is also what the marker files of
// the key check's "Do not display this dialog" hold.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace corvid {

inline constexpr int kHelpPageCount = 8;
// A page file larger than this is not read (ours are a few kilobytes).
inline constexpr qint64 kMaxHelpPageBytes = 16 * 1024 * 1024;

// "N.mht".
QString HelpPageFileName(int page);
// Page 1 to 8 byte for byte as the program carries it; empty for any other number.
QByteArray EmbeddedHelpPage(int page);

struct THelpPagesWritten {
    QStringList Written;  // file names written now
    QStringList Errors;   // in the program's words
};
// For N = 1 to 8 in order: writes "N.mht" into the data folder (ending in "/") when nothing of that
// name is there. An existing file is never replaced, even one changed or damaged since.
THelpPagesWritten WriteMissingHelpPages(const QString& dataFolder);

// A page file as the window shows it: the HTML of its root part, or a message saying why there is
// none; the other parts by their resolved location, for the stylesheet and images it refers to.
struct THelpDocument {
    bool Ok = false;
    QString Html;
    QUrl BaseUrl;  // the root part's location: relative links resolve against it
    QHash<QUrl, QByteArray> Resources;

    // The part a reference of the page names, or a null array.
    QByteArray Resource(const QUrl& reference) const;
};
THelpDocument LoadHelpPage(const QString& path);

}  // namespace corvid

/*
 * Cuts the bookmark store into lines, takes fields out of them and puts changed lines together
 * again, on raw bytes throughout. The Line functions work on a whole stored line, category first;
 * the Row functions work on a tree row, which has a tab in the category's place. Row readers that
 * need the key path's start get it from KeySeparator, so key path and description agree on where
 * one ends and the other begins.
 */
#include "bookmarks/store_line.h"

#include <QLocale>

namespace corvid {

// Each line end closes the piece that began at `start`. "a\r\nb\n\nc" gives "a", "b", an empty
// line and "c".
TStoreLines SplitStoreText(QByteArrayView bytes) {
    TStoreLines lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        lines.append(bytes.sliced(start, i - start).toByteArray());
        // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // After a final line end `start` equals `size`, so nothing is added.
    if (start < size) lines.append(bytes.sliced(start).toByteArray());
    return lines;
}

// Lone CR or LF ends do not survive a split and join: they come back as CR LF.
QByteArray JoinStoreText(const TStoreLines& lines) {
    qsizetype total = 0;
    for (const QByteArray& line : lines) total += line.size() + 2;
    QByteArray out;
    out.reserve(total);
    for (const QByteArray& line : lines) {
        out.append(line);
        out.append("\r\n", 2);
    }
    return out;
}

bool IsBlankStoreLine(const QByteArray& line) {
    // Where char is signed, UTF-8 bytes from 128 up are negative and would pass for blanks without
    // the cast.
    for (char c : line)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

QByteArray LineCategory(const QByteArray& line) {
    const qsizetype hash = line.indexOf(kFieldSeparator);
    return hash < 0 ? line : line.left(hash);
}

QByteArray LineAfterCategory(const QByteArray& line) {
    const qsizetype hash = line.indexOf(kFieldSeparator);
    return hash < 0 ? QByteArray() : line.mid(hash + 1);
}

QByteArray LineTitle(const QByteArray& line) {
    const qsizetype first = line.indexOf(kFieldSeparator);
    if (first < 0) return {};
    const qsizetype second = line.indexOf(kFieldSeparator, first + 1);
    return second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
}

QByteArray LineWithCategory(const QByteArray& line, const QByteArray& category) {
    const qsizetype first = line.indexOf(kFieldSeparator);
    // A line without "#" is all category, so the new one replaces it whole; otherwise mid(first)
    // brings the "#" along.
    return first < 0 ? category : category + line.mid(first);
}

QByteArray LineWithTitle(const QByteArray& line, const QByteArray& title) {
    const qsizetype first = line.indexOf(kFieldSeparator);
    if (first < 0) return line + kFieldSeparator + title;
    const qsizetype second = line.indexOf(kFieldSeparator, first + 1);
    // Both separators stay in the kept parts: "a#b#c#k" with title "X" is "a#" + "X" + "#c#k".
    // With no second "#", the title ran to the end and nothing follows it.
    return line.left(first + 1) + title + (second < 0 ? QByteArray() : line.mid(second));
}

QByteArray StoreField(const QString& text) {
    QByteArray bytes = text.toUtf8();
    // Replaced one by one, so CR LF becomes two blanks.
    bytes.replace('\r', ' ').replace('\n', ' ');
    return bytes;
}

QByteArray ComposeStoreLine(const QString& category, const QString& title, const QByteArray& description,
                            const QString& keyPath) {
    QByteArray desc = description;
    // Only line breaks are replaced; the code 7 line ends inside the description stay.
    desc.replace('\r', ' ').replace('\n', ' ');
    return StoreField(category) + kFieldSeparator + StoreField(title) + kFieldSeparator + desc +
           kFieldSeparator + StoreField(keyPath);
}

namespace {

// A bookmark row begins with a tab; readers work on what follows it.
QByteArrayView RowBody(const QByteArray& row) {
    // The view points into `row`, which must outlive it.
    QByteArrayView body(row);
    if (body.startsWith('\t')) body = body.sliced(1);
    return body;
}

}  // namespace

QString RowTitle(const QByteArray& row) {
    const QByteArrayView body = RowBody(row);
    const qsizetype hash = body.indexOf(kFieldSeparator);
    return QString::fromUtf8(hash < 0 ? body : body.first(hash));
}

namespace {

// Whether the text begins with a root key's long name (any letter case), alone or before a backslash:
// every key path the program stores does.
bool BeginsWithRootName(QByteArrayView text) {
    for (const char* root : kStoredRootNames) {
        const QByteArrayView name(root);
        // The size test comes first because first() may not reach past the end. The backslash test
        // keeps a longer word such as "HKEY_USERS2" from passing as a root.
        if (text.size() >= name.size() && text.first(name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
            (text.size() == name.size() || text[name.size()] == '\\'))
            return true;
    }
    return false;
}

// The "#" before the key path of a row's body (title "#" description "#" key path), or -1. It is the
// last "#", unless what follows that is no key path: then the key itself holds "#" (Wine names keys
// "#" below every device interface), and it begins at the last "#" before a root key's name. Lines
// whose key holds no "#" read as they always did.
qsizetype KeySeparator(QByteArrayView body) {
    const qsizetype last = body.lastIndexOf(kFieldSeparator);
    if (last < 0 || BeginsWithRootName(body.sliced(last + 1))) return last;
    const qsizetype titleEnd = body.indexOf(kFieldSeparator);
    // For "T#D#HKEY_USERS\A\#\B" the last "#" is followed by "\B", no root, so the search steps
    // left to the "#" after "D". The title's own "#" is left out, and as `hash` is above
    // `titleEnd`, hash - 1 is never negative, which lastIndexOf would count from the end.
    for (qsizetype hash = last; hash > titleEnd; hash = body.lastIndexOf(kFieldSeparator, hash - 1))
        if (BeginsWithRootName(body.sliced(hash + 1))) return hash;
    return last;
}

}  // namespace

QString RowKeyPath(const QByteArray& row) {
    const QByteArrayView body = RowBody(row);
    const qsizetype hash = KeySeparator(body);
    return hash < 0 ? QString() : QString::fromUtf8(body.sliced(hash + 1));
}

QByteArray RowDescription(const QByteArray& row) {
    const QByteArrayView body = RowBody(row);
    const qsizetype first = body.indexOf(kFieldSeparator);
    const qsizetype last = KeySeparator(body);
    // With a single "#" both positions are the same: the row has a title and a key path but no
    // description.
    if (first < 0 || last <= first) return {};
    return body.sliced(first + 1, last - first - 1).toByteArray();
}

// "a\nb" is stored as "a", code 7, "b", code 7; an empty line is stored as a lone code 7.
QByteArray JoinDescription(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8();
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c != '\r' && c != '\n') {
                out.append(c);
                continue;
            }
            // A line holding a line break is two lines.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            out.append(kDescriptionLineEnd);
        }
        out.append(kDescriptionLineEnd);
    }
    return out;
}

QStringList SplitDescription(const QByteArray& description) {
    QStringList lines;
    // The closing code 7 leaves an empty last piece, dropped with the empty lines, so "a", "", "b"
    // joined and split again gives "a", "b".
    for (const QByteArray& piece : description.split(kDescriptionLineEnd))
        if (!piece.isEmpty()) lines.append(QString::fromUtf8(piece));
    return lines;
}

QString CategoryKey(const QByteArray& category) {
    return QString::fromUtf8(category).toCaseFolded();
}

QCollator StoreCollator() {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Returns 0 only for identical texts. "Tools" and "tools" tie in the first two comparisons, and
// the third puts "Tools" first, as "T" has the lower code.
int CompareStoreText(const QCollator& collator, const QString& a, const QString& b) {
    if (const int c = collator.compare(a, b); c != 0) return c;
    if (const int c = QString::compare(a, b, Qt::CaseInsensitive); c != 0) return c;
    return QString::compare(a, b, Qt::CaseSensitive);
}

}  // namespace corvid

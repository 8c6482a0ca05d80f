#include "shell/search_history.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include "platform/desktop/dialogs.h"
#include "platform/desktop/program_settings.h"

namespace corvid {

namespace {

const QString kGroup = QStringLiteral("ffhistory");
const QString kKey = QStringLiteral("ff");
const QChar kDelimiter = u'>';

// The history's home: the per-user settings of the program, in its own group.
class HistorySettings {
  public:
    HistorySettings() : m_settings(ProgramSettings()) { m_settings.beginGroup(kGroup); }
    QSettings* operator->() { return &m_settings; }

    // The stored value; an absent one reads as empty. The INI reader turns an unquoted value
    // with commas (a hand edit) into a list: joined again, it is the text that was written.
    QString Read() const {
        const QVariant v = m_settings.value(kKey);
        if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
        return v.toString();
    }

    // The value as the file holds it now, read from a copy: the settings keep what they wrote in a
    // cache of their own, also when it never reached the file.
    QString OnDisk() const {
        QFile file(m_settings.fileName());
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = file.readAll();
        QTemporaryDir folder;
        if (!folder.isValid()) return {};
        const QString copy = folder.filePath(QStringLiteral("history.ini"));
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return {};
        out.close();
        QSettings read(copy, QSettings::IniFormat);
        read.beginGroup(kGroup);
        const QVariant v = read.value(kKey);
        return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", "))
                                                    : v.toString();
    }

  private:
    QSettings m_settings;
};

// The entries as the recorder compares them: the raw pieces between the delimiters. The piece
// after the last ">" is not an entry (every entry ends with one), so an empty name matches only
// an empty entry that was actually recorded and is stored once.
QStringList RawPieces(const QString& value) {
    QStringList pieces = value.split(kDelimiter);
    if (pieces.last().isEmpty()) pieces.removeLast();
    return pieces;
}

}  // namespace

void TSearchHistory::EnsureStored() {
    HistorySettings settings;
    if (settings->contains(kKey)) return;
    // An explicit empty text: a null QString would be stored as an invalid value.
    settings->setValue(kKey, QStringLiteral(""));
    // Start-up goes on without the value: reading treats its absence as an empty history.
    settings->sync();
}

QStringList TSearchHistory::Load() {
    HistorySettings settings;
    m_entries = SplitEntries(settings.Read());
    return m_entries;
}

bool TSearchHistory::Record(const QString& text, Dialogs& dialogs) {
    HistorySettings settings;
    const QString old = settings.Read();
    // A name already present keeps its place: nothing is written.
    if (RawPieces(old).contains(text)) return true;

    QString value = text + kDelimiter + old;
    // Each pass drops the oldest entry: the ">" ending it, then its text. One pass after a
    // normal recording; more only for a value that was over the limit before (a hand edit).
    while (CountSeparators(value) > kMaxEntries) {
        value.chop(1);
        while (!value.isEmpty() && !value.endsWith(kDelimiter)) value.chop(1);
    }

    // Overwritten in place rather than deleted first: a failed write leaves the old history.
    settings->setValue(kKey, value);
    settings->sync();
    // Only an access error is about writing: a format error comes from reading a damaged line
    // elsewhere in the file, and the value is written all the same. A file system that filled up
    // part way can also leave a cut file without any error: what the file holds is read back.
    if (settings->status() != QSettings::AccessError && settings.OnDisk() == value) return true;

    // Settings files are cached per process: without this the unsaved value would be read back
    // by the next recording as if it had been stored, and a repeated name would pass unrecorded.
    settings->setValue(kKey, old);
    dialogs.Message(QStringLiteral("Corvid"), QStringLiteral("Failed to set data for '%1'").arg(kKey),
                    TMessageIcon::Error);
    return false;
}

int TSearchHistory::CountSeparators(const QString& text) {
    return static_cast<int>(text.count(kDelimiter));
}

QStringList TSearchHistory::SplitEntries(const QString& value) {
    QStringList entries;
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n) {
        // Blanks and line breaks before an entry are not part of it.
        while (i < n && (value[i] == u' ' || value[i] == u'\r' || value[i] == u'\n')) ++i;
        const qsizetype start = i;
        QChar quote;  // the quote character of the stretch we are in, null outside quotes
        while (i < n) {
            const QChar c = value[i];
            if (c == u'\r' || c == u'\n') break;
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == kDelimiter) {
                break;
            }
            ++i;
        }
        if (i > start) entries << value.mid(start, i - start);
        ++i;  // past the delimiter or line break that ended the entry
    }
    return entries;
}

}  // namespace corvid

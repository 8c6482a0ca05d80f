/*
 * Collects the KEY=value lines of a file into a table, then picks the display text from it. A file
 * that cannot be opened leaves the table empty, so the caller gets the last fallback, not an
 * error.
 */
#include "shell/os_name.h"

#include <QFile>
#include <QHash>

namespace corvid {
namespace {

// A value as os-release writes it: bare, or in double or single quotes with backslash escapes.
QString Unquote(QString value) {
    value = value.trimmed();
    // A lone quote is both first and last character; the size check keeps it from passing as a
    // pair.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
        QString plain;
        for (qsizetype i = 0; i < value.size(); ++i) {
            // Steps onto the escaped character: a\"b gives a"b. A backslash at the very end stays.
            if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) ++i;
            plain += value[i];
        }
        return plain;
    }
    return value;
}

}  // namespace

QString OperatingSystemName(const QString& osRelease) {
    QFile file(osRelease.isEmpty() ? QStringLiteral("/etc/os-release") : osRelease);
    // A file the caller named is not replaced by the system's when it fails to open.
    if (!file.open(QIODevice::ReadOnly) && osRelease.isEmpty()) {
        file.setFileName(QStringLiteral("/usr/lib/os-release"));
        file.open(QIODevice::ReadOnly);
    }
    QHash<QString, QString> fields;
    // A small text file; anything past 64 KiB is not os-release.
    for (const QByteArray& raw : file.read(64 * 1024).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || eq <= 0) continue;
        // Later "=" signs stay in the value; a repeated key keeps its last one.
        fields.insert(line.left(eq), Unquote(line.mid(eq + 1)));
    }
    if (!fields.value(QStringLiteral("PRETTY_NAME")).isEmpty())
        return fields.value(QStringLiteral("PRETTY_NAME"));
    const QString name = fields.value(QStringLiteral("NAME"));
    const QString version = fields.value(QStringLiteral("VERSION"));
    if (!name.isEmpty()) return version.isEmpty() ? name : name + QLatin1Char(' ') + version;
    return QStringLiteral("Linux");
}

}  // namespace corvid

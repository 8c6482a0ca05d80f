/*
 * Converts Qt strings to UTF-8 for a stream; the functions are global, like Qt's types, so
 * argument-dependent lookup finds them from inside GoogleTest.
 */
#pragma once
// Lets GoogleTest print Qt strings in its failure messages.

#include <QString>
#include <QStringList>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s;
}
inline std::ostream& operator<<(std::ostream& os, const QStringList& l) {
    return os << l.join(", ").toStdString();
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{";
    // Two entries a and b print as { "a", "b" }.
    for (qsizetype i = 0; i < l.size(); ++i) *os << (i ? ", " : " ") << l[i];
    *os << " }";
}

/*
 * Formats a search's two counts and its seconds, rounded to three decimals, and adds a prefix when
 * it was cancelled.
 */
#include "results/status_line.h"

namespace corvid {

QString FinishedStatusLine(int folders, int files, double seconds, bool cancelled) {
    QString line = QString::asprintf("%d folder(s) searched and %d file(s) found - %.3f second(s)", folders,
                                     files, seconds);
    return cancelled ? QStringLiteral("Search cancelled - ") + line : line;
}

}  // namespace corvid

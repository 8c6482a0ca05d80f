/*
 * Plain functions of their arguments, with no shared state, so the page may call them in any
 * order.
 */
#include "duplicates/dup_texts.h"

#include <cmath>

namespace corvid {

QString DupResultLine(std::size_t rows, bool cancelled) {
    const QString found = QStringLiteral("Found %1 Identical Files").arg(rows);
    return cancelled ? QStringLiteral("Cancelled by User, so far  ") + found : found;
}

int ComparingGauge(std::size_t index, std::size_t count) {
    // Without this, 0 / 0 would be NaN, which has no valid conversion to int.
    if (count == 0) return 0;
    // 1 of 8 is 12.5 and gives 12; 3 of 8 is 37.5 and gives 38.
    return static_cast<int>(std::nearbyint(static_cast<double>(index) / static_cast<double>(count) * 100.0));
}

QString ComparingCaption(std::uint64_t bytes) {
    switch (bytes % 10) {
        case 1:
        case 4:
        case 7:
            return QStringLiteral("Comparing Files .");
        case 2:
        case 5:
        case 8:
            return QStringLiteral("Comparing Files . .");
        case 6:
        case 9:
            return QStringLiteral("Comparing Files . . .");
        default:
            return QStringLiteral("Comparing Files");
    }
}

}  // namespace corvid

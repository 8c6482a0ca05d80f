#include "registry/reg_hit.h"

namespace corvid {

std::string_view HitExtra(const TRegHit& hit) {
    switch (hit.Kind) {
        case TRegHitKind::ValueName:
            return hit.ValueName;
        case TRegHitKind::Data:
            return hit.Data;
        case TRegHitKind::Key:
            break;
    }
    return {};
}

std::string HitTimeText(const TRegHit& hit, const TMonthNames& months) {
    return FormatKeyTime(KeyTimeToLocal(hit.Time), months);
}

std::string HitSaveLine(const TRegHit& hit, const TMonthNames& months) {
    std::string line = HitTimeText(hit, months);
    const std::string_view extra = HitExtra(hit);
    line.reserve(line.size() + hit.KeyPath.size() + extra.size());
    line += hit.KeyPath;
    line += extra;
    return line;
}

}  // namespace corvid

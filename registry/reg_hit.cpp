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
    line.reserve(line.size() + 1 + hit.KeyPath.size() + extra.size());
    // The time text ends in a digit and a key path begins with a hive's name: without a separator
    // the two ran together.
    line += '\t';
    line += hit.KeyPath;
    line += extra;
    return line;
}

THive HitHive(const TRegHit& hit) {
    const std::string_view first = hit.KeyPath.substr(0, hit.KeyPath.find('\\'));
    return ParseHiveName(first).value_or(THive::LocalMachine);
}

}  // namespace corvid

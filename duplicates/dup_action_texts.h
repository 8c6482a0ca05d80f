#pragma once
// The words of the duplicate actions and of the bytes they give back, for the page and the command
// line alike.

#include <QString>
#include <cstdint>
#include <vector>

#include "duplicates/dup_actions.h"
#include "duplicates/dup_reclaim.h"

namespace corvid {

// A byte count rounded for reading: "900 bytes", "742 KB", "1.4 GB" (steps of 1,024; one decimal
// below 10 of a unit, none from 10 up).
QString RoundedBytes(std::uint64_t bytes);

// "742 KB can be freed (760000 bytes)": the rounded count, then the exact one without separators, so
// that a script can read it.
QString CanBeFreedText(std::uint64_t bytes);

// "3 groups · 4 duplicate files · 742 KB can be freed (760000 bytes)".
QString ReclaimLine(const TReclaimable& reclaimable);

// Why a file was skipped: "its size changed since the search"; for Refused the system's words.
QString SkipReasonText(const TActionStep& step);

// What a hard link changed at the path, when anything: "now has the kept file's permissions (0644, was
// 0600), owner (0:0, was 1000:1000) and modification time". Empty when nothing differs.
QString LinkedChangesText(const TActionStep& step);

// "4 files replaced by hard links, 2 skipped (1 changed since the search, 1 on another file system) ·
// 742 KB freed (760000 bytes)"; with `dryRun` what would be done; after a Cancel it begins
// "Cancelled: ".
QString ActionSummaryLine(TDupAction action, const TActionSummary& summary, bool dryRun);

// The page's report after an action: the summary line, then a line for each file skipped ("path:
// why") and for each path a hard link gave other permissions, owner or times, at most `maxLines` of
// them and a count of the rest.
QString ActionReport(TDupAction action, const TActionSummary& summary, const std::vector<TActionStep>& steps,
                     const TDupMembers& members, std::size_t maxLines = 30);

}  // namespace corvid

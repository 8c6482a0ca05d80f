/*
 * Turns the figures and steps of an action on duplicates (trash, delete, hard link, reflink) into
 * the English texts shown to the user. Small helpers format counts, byte sizes, modes and owners,
 * and the public functions join them into lines. ActionReport stands at the top: it opens with
 * ActionSummaryLine, then gives single files a line of their own through SkipReasonText or
 * LinkedChangesText. A skip reason thus has two wordings, a short one that is counted in the
 * summary and a fuller one that follows a path. Nothing is stored between calls; each text is
 * built from the arguments alone.
 */
#include "duplicates/dup_action_texts.h"

#include <QStringList>
#include <system_error>
#include <vector>

namespace corvid {
namespace {

// Only 1 takes the singular, so 0 reads "0 files".
QString Count(std::size_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString ExactBytes(std::uint64_t bytes) {
    return QStringLiteral("(%1 bytes)").arg(bytes);
}

// How the summary counts a reason.
QString ReasonInSummary(TSkipReason reason) {
    // Without a default label the compiler can warn when a new reason has no text here; a value
    // that matches no text falls out of the switch to the empty string.
    switch (reason) {
        case TSkipReason::None:
            break;
        case TSkipReason::Gone:
            return QStringLiteral("gone");
        case TSkipReason::NotAFile:
            return QStringLiteral("not a plain file");
        case TSkipReason::Replaced:
            return QStringLiteral("replaced by another file");
        // Both kinds of change share one text, so ActionSummaryLine can add their counts together.
        case TSkipReason::SizeChanged:
        case TSkipReason::TimeChanged:
            return QStringLiteral("changed since the search");
        case TSkipReason::ContentDiffers:
            return QStringLiteral("not equal to the kept file");
        case TSkipReason::KeptChanged:
            return QStringLiteral("kept file gone or changed");
        case TSkipReason::LastCopy:
            return QStringLiteral("last copy of a group");
        case TSkipReason::OtherFileSystem:
            return QStringLiteral("on another file system");
        case TSkipReason::NotSupported:
            return QStringLiteral("no shared storage on the file system");
        case TSkipReason::Refused:
            return QStringLiteral("refused by the system");
        case TSkipReason::Cancelled:
            return QStringLiteral("not reached before the Cancel");
    }
    return {};
}

// The mask keeps the permission bits with setuid, setgid and sticky and drops the file type; the
// result is padded to four octal digits, so mode 0100644 gives "0644".
QString Octal(std::uint32_t mode) {
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

QString Owner(const TFileStamp& stamp) {
    return QStringLiteral("%1:%2").arg(stamp.Owner).arg(stamp.OwnerGroup);
}

}  // namespace

// Below 1,024 the count is exact; above, it is scaled by powers of 1,024, so 1536 gives "1.5 KB".
QString RoundedBytes(std::uint64_t bytes) {
    if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // The limit is 1023.5 and not 1024 because a value from there on would be printed as "1024":
    // 1,048,064 bytes are 1023.5 KB and become "1.0 MB". The second condition keeps `unit` inside
    // the table.
    while (value >= 1023.5 && unit + 1 < std::size(kUnits)) {
        value /= 1024.0;
        ++unit;
    }
    // From 9.95 on, one decimal would round up to "10.0", so the decimals are dropped there and
    // the text is "10".
    const int decimals = value < 9.95 ? 1 : 0;
    return QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(QLatin1String(kUnits[unit]));
}

QString CanBeFreedText(std::uint64_t bytes) {
    return RoundedBytes(bytes) + QStringLiteral(" can be freed ") + ExactBytes(bytes);
}

// Reads like "1 group · 3 duplicate files · 1.5 KB can be freed (1536 bytes)".
QString ReclaimLine(const TReclaimable& reclaimable) {
    return Count(reclaimable.Groups, "group", "groups") + QStringLiteral(" · ") +
           Count(reclaimable.Files, "duplicate file", "duplicate files") + QStringLiteral(" · ") +
           CanBeFreedText(reclaimable.Bytes);
}

QString SkipReasonText(const TActionStep& step) {
    switch (step.Reason) {
        case TSkipReason::None:
            break;
        case TSkipReason::Gone:
            return QStringLiteral("it is gone since the search");
        case TSkipReason::NotAFile:
            return QStringLiteral("it is not a plain file (a link, a folder or another kind)");
        case TSkipReason::Replaced:
            return QStringLiteral("another file took its place since the search");
        case TSkipReason::SizeChanged:
            return QStringLiteral("its size changed since the search");
        case TSkipReason::TimeChanged:
            return QStringLiteral("it was written since the search");
        case TSkipReason::ContentDiffers:
            return QStringLiteral("its bytes are no longer those of the kept file");
        case TSkipReason::KeptChanged:
            return QStringLiteral("the file kept in its group is gone or changed since the search");
        case TSkipReason::LastCopy:
            return QStringLiteral("it is the last copy of its group");
        case TSkipReason::OtherFileSystem:
            return QStringLiteral("it lies on another file system than the kept file");
        case TSkipReason::NotSupported:
            return QStringLiteral("its file system cannot share storage between files (no reflink support)");
        case TSkipReason::Refused:
            // A detail recorded with the step wins; otherwise the error number is read as an errno
            // value and gives the system's message.
            if (!step.Detail.empty()) return QString::fromStdString(step.Detail);
            return QString::fromStdString(std::generic_category().message(step.Error));
        case TSkipReason::Cancelled:
            return QStringLiteral("cancelled before it was reached");
    }
    return {};
}

// A hard link shares one inode with the kept file, so the path takes on that file's mode, owner
// and time. Each part shows the kept file's value first and the replaced one after "was". Empty
// when nothing differs, which ActionReport tests for.
QString LinkedChangesText(const TActionStep& step) {
    const TMetadataChange change = LinkedChanges(step);
    QStringList parts;
    if (change.Permissions)
        parts << QStringLiteral("permissions (%1, was %2)")
                     .arg(Octal(step.KeptNow.Mode), Octal(step.Before.Mode));
    if (change.Owner)
        parts << QStringLiteral("owner (%1, was %2)").arg(Owner(step.KeptNow), Owner(step.Before));
    if (change.Modified) parts << QStringLiteral("modification time");
    if (parts.isEmpty()) return {};
    QString text = QStringLiteral("now has the kept file's ");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The last part is joined with "and", those before it with commas: "a, b and c".
        if (i > 0) text += i + 1 == parts.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        text += parts[i];
    }
    return text;
}

// For a deletion the parts add up to, say, "3 files deleted, 2 skipped (2 gone) · 1.5 KB freed
// (1536 bytes)".
QString ActionSummaryLine(TDupAction action, const TActionSummary& summary, bool dryRun) {
    const char* done = "";
    switch (action) {
        case TDupAction::Trash:
            done = dryRun ? "would be moved to the trash" : "moved to the trash";
            break;
        case TDupAction::Delete:
            done = dryRun ? "would be deleted" : "deleted";
            break;
        case TDupAction::HardLink:
            done = dryRun ? "would be replaced by hard links" : "replaced by hard links";
            break;
        case TDupAction::Reflink:
            done = dryRun ? "would be reflinked to the kept files" : "reflinked to the kept files";
            break;
    }
    QString line = summary.Cancelled ? QStringLiteral("Cancelled: ") : QString();
    line += Count(summary.Done, "file", "files") + ' ' + QLatin1String(done);
    if (summary.Skipped > 0) {
        // Reasons that read alike are counted together, in the order of the reasons.
        std::vector<std::pair<QString, std::size_t>> counts;
        for (std::size_t r = 0; r < kSkipReasons; ++r) {
            if (summary.SkippedFor[r] == 0) continue;
            const QString text = ReasonInSummary(static_cast<TSkipReason>(r));
            // Only the last entry is compared, so reasons merge only if no counted reason with
            // another text lies between them in enum order. With size and time changes side by
            // side, 2 and 3 files give "5 changed since the search".
            if (!counts.empty() && counts.back().first == text)
                counts.back().second += summary.SkippedFor[r];
            else
                counts.emplace_back(text, summary.SkippedFor[r]);
        }
        QStringList parts;
        for (const auto& [text, n] : counts) parts << QStringLiteral("%1 %2").arg(n).arg(text);
        line +=
            QStringLiteral(", %1 skipped (%2)").arg(summary.Skipped).arg(parts.join(QStringLiteral(", ")));
    }
    line += QStringLiteral(" · ") + RoundedBytes(summary.Freed);
    // Files in the trash still take up their space, so for this action the bytes are tied to
    // emptying it.
    if (action == TDupAction::Trash)
        line += dryRun ? QStringLiteral(" would be freed by emptying the trash ")
                       : QStringLiteral(" can be freed by emptying the trash ");
    else
        line += dryRun ? QStringLiteral(" would be freed ") : QStringLiteral(" freed ");
    return line + ExactBytes(summary.Freed);
}

QString ActionReport(TDupAction action, const TActionSummary& summary, const std::vector<TActionStep>& steps,
                     const TDupMembers& members, std::size_t maxLines) {
    QStringList lines;
    std::size_t more = 0;
    // Once `maxLines` lines are held, further ones are only counted, for the closing "… and N
    // more".
    const auto add = [&](const TActionStep& step, const QString& text) {
        if (static_cast<std::size_t>(lines.size()) < maxLines)
            lines << QString::fromStdString(members[step.Member].Path) + QStringLiteral(": ") + text;
        else
            ++more;
    };
    for (const TActionStep& step : steps) {
        // `add` indexes `members` with this number unchecked, so a step outside the list has to be
        // passed over first.
        if (step.Member >= members.size()) continue;
        if (!step.Done) {
            add(step, SkipReasonText(step));
        } else if (action == TDupAction::HardLink && !step.AlreadyOne) {
            // A successful step gets a line only when linking altered the path's metadata.
            if (const QString changes = LinkedChangesText(step); !changes.isEmpty()) add(step, changes);
        }
    }
    QString report = ActionSummaryLine(action, summary, false);
    if (!lines.isEmpty()) report += QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    if (more > 0) report += QStringLiteral("\n… and %1 more").arg(more);
    return report;
}

}  // namespace corvid

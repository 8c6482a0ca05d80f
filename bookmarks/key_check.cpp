/*
 * Finds out whether a typed registry path names an existing key and keeps the answer for the
 * bookmark and open commands that follow. Check trims the path, identifies its root and tries
 * three lookups in turn, stopping at the first hit. A hit goes to KeyFound, which shows a notice
 * unless a marker file suppresses it and stores the full path in that root's entry of
 * m_rootCaptions, where KeyToBookmark reads it. Each Check first resets the captions and
 * m_checked, so later calls see only the latest check.
 */
#include "bookmarks/key_check.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

#include "bookmarks/key_lookup.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/whole_save.h"

namespace corvid {

namespace {

// Keeps the order of kRegistryRoots, so an index from RootIndex also picks the matching caption.
QStringList BareRootNames() {
    QStringList names;
    for (const TRegistryRootName& root : kRegistryRoots) names.append(QLatin1String(root.Name));
    return names;
}

QString FirstComponent(const QString& path) {
    const qsizetype slash = path.indexOf(QLatin1Char('\\'));
    return slash < 0 ? path : path.left(slash);
}

// "HKEY_CURRENT_USER\Software\Foo" gives "Software\Foo"; a path without a backslash gives an empty
// subkey, which stands for the root itself.
QString AfterFirstBackslash(const QString& path) {
    const qsizetype slash = path.indexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : path.mid(slash + 1);
}

TKeyCheckResult Result(TKeyCheckOutcome outcome, TKeyCheckFollowUp followUp = TKeyCheckFollowUp::None,
                       const QString& key = {}) {
    return {.Outcome = outcome, .FollowUp = followUp, .BookmarkKey = key};
}

int RootIndex(const QString& mark) {
    for (std::size_t i = 0; i < kRegistryRoots.size(); ++i)
        if (mark == QLatin1String(kRegistryRoots[i].Mark)) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Strips code units up to 32, which covers tabs, line breaks and blanks. Unlike QString::trimmed
// it keeps a no-break space (160). Text made only of such characters becomes empty.
QString TrimControlCharacters(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32) ++begin;
    while (end > begin && text[end - 1].unicode() <= 32) --end;
    return text.mid(begin, end - begin);
}

// The whole first component must equal a root's name, letter case aside; a mere prefix of the name
// does not match.
QString RootMarkOf(const QString& path) {
    const QString first = FirstComponent(path).toLower();
    for (const TRegistryRootName& root : kRegistryRoots)
        if (first == QString::fromLatin1(root.Name).toLower()) return QLatin1String(root.Mark);
    return kUnknownRootMark;
}

TKeyCheck::TKeyCheck(const QString& dataFolder, TKeyLookup& lookup, TKeyCheckNotices& notices,
                     Dialogs& dialogs, TOpenKeyInEditor openKey, QByteArray markerContent)
    : m_dataFolder(dataFolder),
      m_lookup(lookup),
      m_notices(notices),
      m_dialogs(dialogs),
      m_openKey(std::move(openKey)),
      m_markerContent(std::move(markerContent)),
      m_rootCaptions(BareRootNames()) {}

TKeyCheckResult TKeyCheck::Check(const QString& typed) {
    // Without this reset, a key found by an earlier check would still be offered for bookmarking
    // after a failed one.
    m_rootCaptions = BareRootNames();
    m_checked = TrimControlCharacters(typed);
    m_rootMark = RootMarkOf(m_checked);
    const int root = RootIndex(m_rootMark);
    if (root < 0) {
        m_dialogs.Inform(QStringLiteral("Invalid key name."));
        return Result(TKeyCheckOutcome::InvalidName);
    }
    const QString rootName = QLatin1String(kRegistryRoots[static_cast<std::size_t>(root)].Name);
    // The key itself is the path as typed; only the root was read from the trimmed text.
    const QString subkey = AfterFirstBackslash(typed);
    // The root is written as the table spells it: "hkey_current_user\Software" becomes
    // "HKEY_CURRENT_USER\Software".
    const QString caption = rootName + QLatin1Char('\\') + subkey;

    if (m_lookup.OpenForReading(rootName, subkey)) {
        KeyFound(root, caption, true);
        return Result(TKeyCheckOutcome::Exists);
    }
    if (m_lookup.ExistsWithoutReadAccess(rootName, subkey)) {
        KeyFound(root, caption, false);
        return Result(TKeyCheckOutcome::ExistsUnreadable);
    }

    // Last resort: the key's name among its parent's subkeys, letter case included.
    const qsizetype first = m_checked.indexOf(QLatin1Char('\\'));
    // In "HKEY_CURRENT_USER\Software\Foo" the backslashes are at 17 and 26, so the parent is the 8
    // characters from 18, "Software", and the name is "Foo". With a single backslash the parent is
    // empty and the root's own subkeys are searched.
    const qsizetype last = m_checked.lastIndexOf(QLatin1Char('\\'));
    const QString parent = first < last ? m_checked.mid(first + 1, last - first - 1) : QString();
    const QString name = m_checked.mid(last + 1);
    if (m_lookup.SubkeyNames(rootName, parent).contains(name, Qt::CaseSensitive)) {
        KeyFound(root, caption, true);
        return Result(TKeyCheckOutcome::Exists);
    }

    // The result carries the trimmed path itself, because no caption was set and KeyToBookmark
    // would return nothing.
    if (m_notices.ShowKeyNotFound() == TNotFoundChoice::JustBookmark)
        return Result(TKeyCheckOutcome::NotFound, TKeyCheckFollowUp::AddBookmark, m_checked);
    return Result(TKeyCheckOutcome::NotFound, TKeyCheckFollowUp::FocusKeyEdit);
}

void TKeyCheck::KeyFound(int root, const QString& caption, bool readable) {
    // Each notice has its own marker file, so hiding one leaves the other showing.
    const QString marker = m_dataFolder + (readable ? kKeyExistsMarker : kKeyUnreadableMarker);
    if (!QFileInfo::exists(marker)) {
        const bool doNotShowAgain =
            readable ? m_notices.ShowKeyExists() : m_notices.ShowKeyExistsUnreadable();
        // Checked again: only a missing marker is written.
        if (doNotShowAgain && !QFileInfo::exists(marker)) {
            // A failed save is reported but does not undo the find; with the marker still absent,
            // the notice shows again next time.
            QString why;
            if (!SaveWhole(marker, m_markerContent, why))
                m_dialogs.Message(
                    QStringLiteral("Corvid"),
                    QStringLiteral("The choice not to show this notice again could not be saved "
                                   "to \"%1\": %2.")
                        .arg(QDir::toNativeSeparators(marker), why),
                    TMessageIcon::Error);
        }
    }
    // Set whether or not a notice was shown, since the caption is what makes the key available for
    // bookmarking.
    m_rootCaptions[root] = caption;
}

// A caption still equal to a bare root name means that no key was found under that root, so there
// is nothing to bookmark.
std::optional<QString> TKeyCheck::KeyToBookmark(int rootNode) const {
    if (rootNode < 0 || rootNode >= m_rootCaptions.size()) return std::nullopt;
    const QString& caption = m_rootCaptions[rootNode];
    for (const TRegistryRootName& root : kRegistryRoots)
        if (caption == QLatin1String(root.Name)) return std::nullopt;
    return caption;
}

void TKeyCheck::OpenTypedKey(const QString& typed) {
    if (m_openKey) m_openKey(typed);
}

// Uses the trimmed text of the latest Check, whereas OpenTypedKey passes on its argument
// untouched.
void TKeyCheck::OpenCheckedKey() {
    if (m_openKey) m_openKey(m_checked);
}

}  // namespace corvid

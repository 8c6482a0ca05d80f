#pragma once
// The key check of the Registry Bookmarks page: does the typed key exist, can it be read, or is it not
// found. Each outcome is told by a notice (the window's three small dialogs, behind TKeyCheckNotices),
// and a found key is shown under its root in the little tree of the five roots, from where it can be
// bookmarked. Two of the notices can be switched off for good: a marker file in the data folder
// records it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "bookmarks/key_lookup.h"

namespace corvid {

class Dialogs;

struct TRegistryRootName {
    const char* Name;   // as the roots' tree shows it
    const char* Short;  // what may be typed for it
    const char* Mark;   // the check's mark for it
};

// The five roots in the order of the roots' tree.
inline constexpr std::array<TRegistryRootName, 5> kRegistryRoots = {{
    {.Name = "HKEY_CLASSES_ROOT", .Short = "HKCR", .Mark = "hcr"},
    {.Name = "HKEY_CURRENT_USER", .Short = "HKCU", .Mark = "hcu"},
    {.Name = "HKEY_LOCAL_MACHINE", .Short = "HKLM", .Mark = "hlm"},
    {.Name = "HKEY_USERS", .Short = "HKU", .Mark = "hcuss"},
    {.Name = "HKEY_CURRENT_CONFIG", .Short = "HKCC", .Mark = "hcc"},
}};
// The mark of a path whose first component is no root name.
inline const QString kUnknownRootMark = QStringLiteral("nepoznat");

// "Do not display this dialog" of the "Key exists" and the "permissions insufficient" notices.
inline const QString kKeyExistsMarker = QStringLiteral("1A.mht");
inline const QString kKeyUnreadableMarker = QStringLiteral("1B.mht");

// The text without the characters of code 32 and below at both ends.
QString TrimControlCharacters(const QString& text);
// The mark of the path's root: its first component compared ignoring letter case with the long and
// the short names; kUnknownRootMark when it is none of the five. `path` is taken as it is (trim it
// first).
QString RootMarkOf(const QString& path);
// The path with a short root name ("HKCU\Software") written long ("HKEY_CURRENT_USER\Software").
QString WithLongRootName(const QString& path);

// The notices' own texts, for the window that shows them.
inline const QString kKeyExistsText = QStringLiteral(
    "Key exists. To add the key to bookmarks double click on the icon which contains requested key.");
inline const QString kKeyUnreadableText = QStringLiteral(
    "Key exists, but your permissions on this key are insufficient. To add the key to bookmarks double click "
    "on the icon which contains requested key.");
inline const QString kDoNotDisplayText = QStringLiteral("Do not display this dialog ");
inline const QString kInTheFutureText = QStringLiteral("in the future");
inline const QStringList kKeyNotFoundTexts = {
    QStringLiteral("Key Not Found"), QStringLiteral("Possible Reasons:"),
    QStringLiteral("1. Key does not exist"),
    QStringLiteral("2. Insufficient permissions for this registry key"),
    QStringLiteral("3. Misspelled key name")};
inline const QString kCheckSpellingText = QStringLiteral("Check spelling and try again");
inline const QString kJustBookmarkText = QStringLiteral("Just bookmark the key");

enum class TNotFoundChoice { CheckSpelling, JustBookmark };

// The three notices; the window shows its dialogs, tests record.
class TKeyCheckNotices {
  public:
    virtual ~TKeyCheckNotices() = default;
    // "Key exists." Returns whether "Do not display this dialog" was ticked when it closed.
    virtual bool ShowKeyExists() = 0;
    // "Key exists,but your permisions on this key are insufficient." Returns the same tick.
    virtual bool ShowKeyExistsUnreadable() = 0;
    // "Key Not Found" with its options ("Check spelling and try again" chosen when it opens). Its
    // "Here" link calls TKeyCheck::OpenCheckedKey and leaves the dialog open.
    virtual TNotFoundChoice ShowKeyNotFound() = 0;
};

enum class TKeyCheckOutcome { InvalidName, Exists, ExistsUnreadable, NotFound };
// What the window does once the check is over.
enum class TKeyCheckFollowUp { None, FocusKeyEdit, AddBookmark };

struct TKeyCheckResult {
    TKeyCheckOutcome Outcome = TKeyCheckOutcome::InvalidName;
    TKeyCheckFollowUp FollowUp = TKeyCheckFollowUp::None;
    // For AddBookmark: the key the add dialog is to store.
    QString BookmarkKey;
};

class TKeyCheck {
  public:
    // `markerContent` is what a marker file holds (only its presence is ever looked at).
    TKeyCheck(const QString& dataFolder, TKeyLookup& lookup, TKeyCheckNotices& notices, Dialogs& dialogs,
              TOpenKeyInEditor openKey, QByteArray markerContent = {});

    // Checks the key path as typed: the root is told by its first component, then the key is opened
    // for reading, else probed for insufficient permissions, else looked for among its parent's subkeys.
    TKeyCheckResult Check(const QString& typed);

    // The captions of the five root nodes: the bare root names, except the root of the last key found,
    // which reads root name, backslash, and the typed path after its first backslash.
    const QStringList& RootCaptions() const { return m_rootCaptions; }
    QString RootMark() const { return m_rootMark; }

    // A double-click on a root node: the key to bookmark, or nothing when the node shows a bare root.
    std::optional<QString> KeyToBookmark(int rootNode) const;
    // A double-click on the typed path: opens it as typed in the Registry Editor.
    void OpenTypedKey(const QString& typed);
    // "Here" of the "Key Not Found" notice: opens the checked path, trimmed.
    void OpenCheckedKey();

  private:
    void KeyFound(int root, const QString& caption, bool readable);

    QString m_dataFolder;
    TKeyLookup& m_lookup;
    TKeyCheckNotices& m_notices;
    Dialogs& m_dialogs;
    TOpenKeyInEditor m_openKey;
    QByteArray m_markerContent;

    QStringList m_rootCaptions;
    QString m_rootMark;
    QString m_checked;
};

}  // namespace corvid

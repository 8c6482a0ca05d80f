#include "bookmarks/add_bookmark.h"

#include "bookmarks/bookmark_tree_editor.h"
#include "bookmarks/key_check.h"
#include "platform/desktop/dialogs.h"

namespace corvid {

namespace {

const QString kNoHashInTitle = QStringLiteral("Item title can not contain  \"#\" character.");
const QString kChooseTitle = QStringLiteral("Please,Choose a Title for Bookmark");
const QString kDuplicateInDefaultCategory = QStringLiteral(
    "Bookmark with the same Title already exists in Category \"Miscellaneous\". Please Choose Diferent "
    "Bokmark "
    "Title or Change Category");

QString DuplicateInCategory(const QString& category) {
    return QStringLiteral("Bookmark with the same Title Already exists in Category ") + QLatin1Char('"') +
           category + QLatin1Char('"') +
           QStringLiteral(". Please Choose Diferent Bokmark Title or Change Category");
}

}  // namespace

TAddBookmark::TAddBookmark(TBookmarkTreeEditor& tree, Dialogs& dialogs) : m_tree(tree), m_dialogs(dialogs) {}

QStringList TAddBookmark::Categories() const {
    return m_tree.Tree().CategoryNames();
}

bool TAddBookmark::Accept(const QString& title, const QString& categoryText,
                          const QStringList& descriptionLines) {
    AddBookmark(categoryText, title, BookmarkKey, JoinDescription(descriptionLines));
    // The tree shows the file, whether or not a line was added.
    m_tree.Load();
    return !m_failed;
}

bool TAddBookmark::AddBookmark(const QString& categoryText, const QString& title, const QString& keyPath,
                               const QByteArray& description) {
    m_failed = true;
    // The file as it is now: a list kept from an earlier add would bring back bookmarks deleted since.
    std::optional<TStoreLines> lines = m_tree.Store().Read();
    if (!lines) return false;
    m_lines = std::move(*lines);

    const QString category = categoryText.isEmpty() ? kDefaultCategory : categoryText;
    if (title.contains(QLatin1Char(kFieldSeparator)) || category.contains(QLatin1Char(kFieldSeparator))) {
        m_dialogs.Inform(kNoHashInTitle);
        return false;
    }

    // Titles are unique within a category as the tree shows it (all its letter-case forms).
    const QString categoryKey = CategoryKey(StoreField(category));
    const QByteArray titleField = StoreField(title);
    int duplicates = 0;
    for (const QByteArray& line : m_lines)
        if (!IsBlankStoreLine(line) && LineTitle(line) == titleField &&
            CategoryKey(LineCategory(line)) == categoryKey)
            ++duplicates;

    if (duplicates > 0) {
        m_dialogs.Warning(categoryText.isEmpty() ? kDuplicateInDefaultCategory
                                                 : DuplicateInCategory(category));
        return false;
    }
    if (title.isEmpty()) {
        if (MarkTitle) MarkTitle(true);
        m_dialogs.Warning(kChooseTitle);
        if (MarkTitle) MarkTitle(false);
        return false;
    }
    // A key is stored with its root's long name: that is how the key path is told from the description
    // when the key holds "#" (store_line.h).
    if (!m_tree.Store().AppendLine(m_lines,
                                   ComposeStoreLine(category, title, description, WithLongRootName(keyPath))))
        return false;
    m_failed = false;
    return true;
}

}  // namespace corvid

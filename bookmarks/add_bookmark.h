#pragma once
// The add-bookmark dialog without its window: a title, a category chosen or typed (none means
// "Miscellaneous"), a description, and the key set by whoever opened the dialog (the key check, the
// registry search's results). The bookmark is appended to the store unless its title is empty, a
// field holds "#", or its category already has a bookmark of that title.

#include <QString>
#include <QStringList>
#include <functional>

#include "bookmarks/store_line.h"

namespace corvid {

class Dialogs;
class TBookmarkTreeEditor;

inline const QString kDefaultCategory = QStringLiteral("Miscellaneous");

class TAddBookmark {
  public:
    TAddBookmark(TBookmarkTreeEditor& tree, Dialogs& dialogs);

    // The key the dialog stores; set before the dialog is shown.
    QString BookmarkKey;
    // Marks the title box (true) around the empty-title warning, and back (false).
    std::function<void(bool marked)> MarkTitle;

    // The category box's list: the tree's categories in tree order.
    QStringList Categories() const;

    // OK, or Enter in one of the fields. The window empties the fields and refills the category list
    // afterwards whatever the outcome; true when the dialog closes (the bookmark was added).
    bool Accept(const QString& title, const QString& categoryText, const QStringList& descriptionLines);

    // Validates and adds one bookmark; `categoryText` empty stands for "Miscellaneous". False, after
    // telling the user, when nothing was added.
    bool AddBookmark(const QString& categoryText, const QString& title, const QString& keyPath,
                     const QByteArray& description);

    bool LastFailed() const { return m_failed; }

  private:
    TBookmarkTreeEditor& m_tree;
    Dialogs& m_dialogs;
    TStoreLines m_lines;
    bool m_failed = false;
};

}  // namespace corvid

#pragma once
// The two-level bookmark tree built from the store's lines, and the rows behind it: row i belongs to
// the node at position i, counting every node from the top in display order (each category, then its
// bookmarks). Categories stand in the store's order; the bookmarks of a category in file order.
//
// Categories whose names differ only in letter case are one category, shown with the form met first in
// the file and holding the bookmarks of every form. Lines made only of blanks and control characters
// are no bookmarks and are not shown. Any bytes load: invalid UTF-8 is shown as U+FFFD but each row
// keeps its line's own bytes.

#include <QByteArray>
#include <QString>
#include <vector>

#include "bookmarks/store_line.h"

namespace corvid {

struct TTreeRow {
    bool IsCategory = false;
    // What the node shows: the category name, or the bookmark's title.
    QString Caption;
    // Category: its name. Bookmark: a tab and everything after its line's first "#" (title, "#",
    // description, "#", key path).
    QByteArray Text;
    // Bookmark: its line as stored in the file. Empty for a category.
    QByteArray Line;
    // The category's number among the categories (a bookmark: its category's).
    int Category = 0;
};

class TBookmarkTree {
  public:
    TBookmarkTree() = default;
    explicit TBookmarkTree(const TStoreLines& lines);

    const std::vector<TTreeRow>& Rows() const { return m_rows; }
    int Size() const { return static_cast<int>(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    bool IsValid(int position) const { return position >= 0 && position < Size(); }
    const TTreeRow& Row(int position) const { return m_rows[static_cast<std::size_t>(position)]; }

    int CategoryCount() const { return static_cast<int>(m_categoryPositions.size()); }
    int CategoryPosition(int category) const {
        return m_categoryPositions[static_cast<std::size_t>(category)];
    }
    int BookmarkCount(int category) const;
    // The category node above a node (a category: itself).
    int ParentPosition(int position) const { return CategoryPosition(Row(position).Category); }

    // The caption shown for a node; the rows keep the file's text.
    void SetCaption(int position, const QString& caption) {
        m_rows[static_cast<std::size_t>(position)].Caption = caption;
    }

    // The category names in tree order (the add dialog's list).
    QStringList CategoryNames() const;

    // Readers of a node's row. A category has no key path and an empty description.
    QString KeyPath(int position) const;
    QStringList Description(int position) const;

  private:
    std::vector<TTreeRow> m_rows;
    std::vector<int> m_categoryPositions;
};

}  // namespace corvid

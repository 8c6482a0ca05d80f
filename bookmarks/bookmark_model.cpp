/*
 * Presents a flat list of tree rows as Qt's parent and child items by translating between a node's
 * position in that list and a model index. A view walks the tree through index, parent and
 * rowCount; data, flags and setData turn the index back into a position and work on the row there.
 * The node open to editing is remembered as a position too, so it holds only for the current tree.
 */
#include "bookmarks/bookmark_model.h"

#include <QFont>

namespace corvid {

// An index's internal id is 0 for a category and its category's number + 1 for a bookmark.

TBookmarkModel::TBookmarkModel(QObject* parent) : QAbstractItemModel(parent) {}

void TBookmarkModel::SetTree(TBookmarkTree tree) {
    beginResetModel();
    m_tree = std::move(tree);
    // The old position would point at an unrelated node of the new tree.
    m_editable = -1;
    endResetModel();
}

// Gives -1 for an index of another model or one beyond the current tree's rows. With categories at
// positions 0 and 3, the second bookmark of the second category (id 2, row 1) is 3 + 1 + 1 = 5.
int TBookmarkModel::Position(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return -1;
    const quintptr id = index.internalId();
    if (id == 0) return index.row() < m_tree.CategoryCount() ? m_tree.CategoryPosition(index.row()) : -1;
    const int category = static_cast<int>(id - 1);
    if (category >= m_tree.CategoryCount() || index.row() >= m_tree.BookmarkCount(category)) return -1;
    return m_tree.CategoryPosition(category) + 1 + index.row();
}

QModelIndex TBookmarkModel::Index(int position) const {
    if (!m_tree.IsValid(position)) return {};
    const TTreeRow& row = m_tree.Row(position);
    if (row.IsCategory) return createIndex(row.Category, 0, quintptr(0));
    // Undoes the sum in Position: for position 5 under a category at 3, the row is 5 - 3 - 1 = 1.
    return createIndex(position - m_tree.CategoryPosition(row.Category) - 1, 0,
                       static_cast<quintptr>(row.Category) + 1);
}

void TBookmarkModel::SetCaption(int position, const QString& caption) {
    if (!m_tree.IsValid(position)) return;
    m_tree.SetCaption(position, caption);
    const QModelIndex at = Index(position);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

QModelIndex TBookmarkModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid())
        return row < m_tree.CategoryCount() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    // A non-zero id is a bookmark, which has no children.
    if (parent.internalId() != 0 || parent.row() >= m_tree.CategoryCount()) return {};
    if (row >= m_tree.BookmarkCount(parent.row())) return {};
    return createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex TBookmarkModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    // A category's number is also its top-level row, so the id alone is enough to find the parent.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int TBookmarkModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return m_tree.CategoryCount();
    if (parent.column() != 0 || parent.internalId() != 0) return 0;
    return m_tree.BookmarkCount(parent.row());
}

int TBookmarkModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TBookmarkModel::data(const QModelIndex& index, int role) const {
    const int position = Position(index);
    if (position < 0) return {};
    const TTreeRow& row = m_tree.Row(position);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return row.Caption;
        case Qt::FontRole:
            if (row.IsCategory) {
                QFont font;
                font.setBold(true);
                font.setUnderline(true);
                return font;
            }
            return {};
        default:
            return {};
    }
}

bool TBookmarkModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int position = Position(index);
    if (position < 0 || role != Qt::EditRole || position != m_editable) return false;
    const QString typed = value.toString();
    // The hook's answer replaces the typed text, so an edit it turns down still returns true;
    // without a hook the typed text stays.
    SetCaption(position, EditEnded ? EditEnded(position, typed) : typed);
    return true;
}

Qt::ItemFlags TBookmarkModel::flags(const QModelIndex& index) const {
    const int position = Position(index);
    if (position < 0) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_tree.Row(position).IsCategory) f |= Qt::ItemNeverHasChildren;
    if (position == m_editable) f |= Qt::ItemIsEditable;
    return f;
}

}  // namespace corvid

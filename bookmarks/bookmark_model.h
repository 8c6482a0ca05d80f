#pragma once
// The bookmark tree as an item model for a tree view: categories at the top level (bold and
// underlined), their bookmarks below. Read-only except for the one node being renamed; the end of
// that in-place edit is handed to a hook that decides the caption the node keeps.

#include <QAbstractItemModel>
#include <functional>

#include "bookmarks/bookmark_tree.h"

namespace corvid {

class TBookmarkModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit TBookmarkModel(QObject* parent = nullptr);

    // Replaces every node in one step.
    void SetTree(TBookmarkTree tree);
    const TBookmarkTree& Tree() const { return m_tree; }

    // Node positions (display order, from 0) and model indexes.
    int Position(const QModelIndex& index) const;
    QModelIndex Index(int position) const;

    void SetCaption(int position, const QString& caption);
    // The node that may be edited in place; -1 for none.
    void SetEditableNode(int position) { m_editable = position; }
    int EditableNode() const { return m_editable; }
    // Called with the node and the caption typed; returns the caption the node keeps.
    std::function<QString(int position, const QString& caption)> EditEnded;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    TBookmarkTree m_tree;
    int m_editable = -1;
};

}  // namespace corvid

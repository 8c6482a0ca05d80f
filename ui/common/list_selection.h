#pragma once

#include <QItemSelectionModel>
#include <QTreeView>
#include <algorithm>
#include <vector>

namespace corvid {

// The rows selected in a list view, in list order.
inline std::vector<int> SelectedRows(const QTreeView* view) {
    std::vector<int> rows;
    for (const QModelIndex& i : view->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace corvid

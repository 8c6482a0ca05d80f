/*
 * Feeds search hits to a Qt table view, turning them into text only when a cell is asked for.
 * m_hits holds the hits, while m_shown is the row count the view sees: after HideRows it is 0
 * though the hits are still stored, and the next non-empty append brings them back. Row changes
 * are announced to Qt before and after they happen, so views stay in step. Saving and key lookup
 * go by m_shown and leave hidden hits out.
 */
#include "registry/results_model.h"

#include "registry/hit_sort.h"
#include "registry/reg_export.h"

namespace corvid {

TRegResultsModel::TRegResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Table cells have no children, so a valid parent gives 0, as Qt expects of a flat model.
int TRegResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shown;
}

int TRegResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TRegResultsModel::data(const QModelIndex& index, int role) const {
    // The check also holds the row against rowCount, so the access to m_hits below stays within
    // the shown rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (role == Qt::DecorationRole && index.column() == ColTime && !m_icon.isNull()) return m_icon;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const TRegHit hit = m_hits[static_cast<std::size_t>(index.row())];
    if (index.column() == ColTime) return QString::fromStdString(HitTimeText(hit, m_months));
    const std::string_view text = index.column() == ColKeyName ? hit.KeyPath : HitExtra(hit);
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // A key's data holds one line per value: a row shows them on one line, the tooltip as they are.
    if (index.column() == ColExtra && role == Qt::DisplayRole) {
        // The closing line break goes first so that no separator is left hanging: "a\r\nb\r\n"
        // becomes "a | b".
        if (shown.endsWith(QLatin1String("\r\n"))) shown.chop(2);
        shown.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    }
    return shown;
}

QVariant TRegResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case ColTime:
            return QStringLiteral("Time");
        case ColKeyName:
            return QStringLiteral("Key Name");
        case ColExtra:
            return QStringLiteral("Value / Data");
        default:
            return {};
    }
}

void TRegResultsModel::Clear() {
    beginResetModel();
    m_hits.Clear();
    m_shown = 0;
    endResetModel();
}

void TRegResultsModel::AppendHits(const TRegHits& batch) {
    // An empty batch would announce a range that ends before it begins, which Qt does not allow.
    if (batch.Empty()) return;
    if (m_shown != static_cast<int>(m_hits.Size())) {
        // Rows hidden by a refusal come back with the new ones (a run clears first, so this is rare).
        beginResetModel();
        m_hits.Append(batch);
        m_shown = static_cast<int>(m_hits.Size());
        endResetModel();
        return;
    }
    // Both ends of the range are inclusive: with 100 rows shown, a batch of 50 announces 100 to
    // 149.
    const int first = m_shown;
    beginInsertRows({}, first, first + static_cast<int>(batch.Size()) - 1);
    m_hits.Append(batch);
    m_shown = static_cast<int>(m_hits.Size());
    endInsertRows();
}

void TRegResultsModel::HideRows() {
    if (m_shown == 0) return;
    beginRemoveRows({}, 0, m_shown - 1);
    m_shown = 0;
    endRemoveRows();
}

QString TRegResultsModel::KeyName(int row) const {
    if (row < 0 || row >= m_shown) return {};
    const std::string_view k = m_hits[static_cast<std::size_t>(row)].KeyPath;
    return QString::fromUtf8(k.data(), static_cast<qsizetype>(k.size()));
}

void TRegResultsModel::Sort(int column, bool reversed) {
    // This signal has to come before the persistent indexes are read, because selection models
    // save their selection as such indexes in answer to it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<std::size_t> order = HitOrder(m_hits, column, reversed);
    std::vector<int> newRow(order.size());
    // order[i] is the old row that goes to row i, and this builds the reverse. For order {2, 0,
    // 1}, newRow is {1, 2, 0}: old row 0 moves to row 1.
    for (std::size_t i = 0; i < order.size(); ++i) newRow[order[i]] = static_cast<int>(i);
    m_hits.Reorder(order);
    // The current and selected rows follow their hits.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& i : before) after << index(newRow[static_cast<std::size_t>(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<std::string> TRegResultsModel::SaveLines() const {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(m_shown));
    for (int i = 0; i < m_shown; ++i)
        lines.push_back(HitSaveLine(m_hits[static_cast<std::size_t>(i)], m_months));
    return lines;
}

std::vector<std::string> TRegResultsModel::ShownKeyPaths() const {
    return HitKeyPaths(m_hits, static_cast<std::size_t>(m_shown));
}

// Null views are skipped, and the lines keep the order of the views given. Each part is a
// temporary copy, so its strings can be moved.
std::vector<std::string> SaveLinesOfViews(std::initializer_list<const TRegResultsModel*> views) {
    std::vector<std::string> lines;
    for (const TRegResultsModel* view : views) {
        if (!view) continue;
        std::vector<std::string> part = view->SaveLines();
        lines.insert(lines.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return lines;
}

}  // namespace corvid

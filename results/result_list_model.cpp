/*
 * Keeps a result list in memory for Qt's views, with missing marks, cut flags, group ids and
 * shades in vectors beside the rows, matched by position. Marks and cut flags are resized with the
 * rows; ids and shades may be absent or cover fewer rows. data() makes texts and colours on
 * request, and Sort orders everything by keys from SortKeyOf. The missing marks are a snapshot
 * taken by RefreshMissingMarks and shown while SetMissingMarksOn is on. Large lists that are
 * replaced wait in m_discarded and are freed from timer events.
 */
#include "results/result_list_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QTimer>
#include <algorithm>
#include <numeric>

#include "results/row_texts.h"
#include "results/sort_keys.h"

namespace corvid {
namespace {

// A search's rows sort by their values; a reopened list's by what its texts stand for. Texts decide
// between rows without a value, and between equal values of reopened rows.
TSortKey SortKeyOf(const TResultRow& row, int column) {
    // Cells start at Location, so Size is column 2 but cell 1. The name column would give -1,
    // which is why it returns before any cell is read.
    const int cell = column - 1;
    if (column == TResultListModel::ColName) return {.Text = row.Caption()};
    const bool byValue = column == TResultListModel::ColSize || column == TResultListModel::ColModified;
    if (!byValue || row.List == TRowList::Duplicate) return {.Text = CellText(row, cell)};
    // MakeSavedRow leaves List at Found, so rows reopened from a duplicate list come here too.
    if (row.IsReopened()) {
        const QString text = CellText(row, cell);
        return column == TResultListModel::ColSize
                   ? TSortKey{.Value = SizeTextValue(text), .Text = text}
                   : TSortKey{.Value = ModifiedTextNumber(text), .Text = text};
    }
    if (column == TResultListModel::ColModified) return {.Value = row.Modified};
    // These rows show a word, "Deleted" or "Folder", in the Size column, so their key is that text
    // and carries no number.
    if (row.SizeDeleted || (row.IsFolder() && row.List == TRowList::FoundPlain))
        return {.Text = CellText(row, cell)};
    // A double holds byte counts up to 2^53 exactly.
    return {.Value = static_cast<double>(row.Size)};
}

}  // namespace

TResultListModel::TResultListModel(QObject* parent, QStringList headers)
    : QAbstractTableModel(parent), m_headers(std::move(headers)) {
    if (m_headers.isEmpty())
        m_headers = {QStringLiteral("Name"), QStringLiteral("Location"), QStringLiteral("Size"),
                     QStringLiteral("Modified"), QStringLiteral("Type")};
}

// The number of ids is not checked against the rows here; Sort drops the ids when the two differ.
void TResultListModel::SetGroups(std::vector<std::uint32_t> groups) {
    m_groups = std::move(groups);
    ShadeGroups();
}

void TResultListModel::ShadeGroups() {
    m_shades = ShadesOfGroups(m_groups);
    // An empty list has no valid index(0, 0) to report. The shades affect the background alone, so
    // views need not ask for texts or icons again.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

int TResultListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TResultListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant TResultListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TResultRow& r = Row(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return index.column() == ColName ? r.Caption() : ShownCellText(r, index.column() - 1);
        // Editing gets the stored text, not the shown one: a duplicate of 16 bytes displays "16
        // Bytes" but gives "1KB" here.
        case Qt::EditRole:
            return index.column() == ColName ? r.Caption() : CellText(r, index.column() - 1);
        case Qt::DecorationRole:
            if (index.column() == ColName && m_iconProvider) return m_iconProvider(r);
            return {};
        case Qt::BackgroundRole:
            // Shades can end before the rows do, for instance before SetGroups or after
            // AppendRows; rows beyond them keep the view's own background.
            if (static_cast<std::size_t>(index.row()) < m_shades.size())
                return QBrush(m_shades[static_cast<std::size_t>(index.row())] == TGroupShade::Green
                                  ? QColor(192, 220, 192)
                                  : QColor(Qt::white));
            return {};
        case Qt::ForegroundRole:
            if (IsMarkedMissing(index.row())) return QBrush(QColor(Qt::red));
            return {};
        case Qt::FontRole:
            if (IsMarkedMissing(index.row())) {
                QFont f;
                f.setStrikeOut(true);
                return f;
            }
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == ColSize) return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::ToolTipRole:
            // Name and Location are often cut short in the list: the whole path on hovering.
            if (index.column() == ColName || index.column() == ColLocation) return r.FullPath();
            return {};
        default:
            return {};
    }
}

QVariant TResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // value() gives an empty string for a section without a header instead of failing.
    return m_headers.value(section);
}

Qt::ItemFlags TResultListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == ColName) f |= Qt::ItemIsEditable;
    return f;
}

bool TResultListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != ColName) return false;
    // True tells the view that the edit was taken, though the row keeps its old name until SetName
    // is called.
    emit nameEdited(index.row(), value.toString());
    return true;
}

void TResultListModel::AppendRows(TResultRows batch) {
    // Qt needs a range whose last row is not before its first, which an empty batch cannot give.
    // With 300 rows and a batch of 200 the range is 300 to 499.
    if (batch.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
    // No exact reserve here: it would move every row again for each batch of a long search.
    for (TResultRow& r : batch) m_rows.push_back(std::move(r));
    // New rows start as 'p', even one reopened with a missing mark, until RefreshMissingMarks
    // runs; resize leaves the marks of earlier rows alone.
    m_missingMarks.resize(m_rows.size(), 'p');
    m_cutRows.resize(m_rows.size(), false);
    endInsertRows();
}

void TResultListModel::SetRows(TResultRows rows) {
    beginResetModel();
    // Freeing a list of 200,000 rows takes the window's thread a tenth of a second; the old rows are
    // freed in slices between events instead, so a new search starts without a stall.
    if (m_rows.size() > kFreeSlice) {
        m_discarded.push_back(std::move(m_rows));
        // Started for the first waiting list only: while lists wait, FreeDiscardedSlice schedules
        // itself again, and a second timer would free two slices a round.
        if (m_discarded.size() == 1) QTimer::singleShot(0, this, &TResultListModel::FreeDiscardedSlice);
    }
    m_rows = std::move(rows);
    m_groups.clear();
    m_shades.clear();
    // Sized from the new rows, so this has to come after the move into m_rows.
    m_missingMarks.assign(m_rows.size(), 'p');
    m_cutRows.assign(m_rows.size(), false);
    endResetModel();
}

void TResultListModel::Clear() {
    SetRows({});
}

void TResultListModel::FreeDiscardedSlice() {
    if (m_discarded.empty()) return;
    TResultRows& oldest = m_discarded.front();
    // Slices are cut from the end, so the rows that stay need not move. A list of 50,000 shrinks
    // to 30,000, then 10,000, then 0, one step per timer event.
    const std::size_t keep = oldest.size() > kFreeSlice ? oldest.size() - kFreeSlice : 0;
    oldest.erase(oldest.begin() + static_cast<std::ptrdiff_t>(keep), oldest.end());
    // `oldest` refers to the front entry and must not be used once that entry is erased.
    if (oldest.empty()) m_discarded.erase(m_discarded.begin());
    if (!m_discarded.empty()) QTimer::singleShot(0, this, &TResultListModel::FreeDiscardedSlice);
}

// `remove` is asked twice about the row that ends a run, and at a time when later rows are already
// gone, so its answer must stay the same. With rows 3, 4 and 7 of 9 to go, row 7 is removed first,
// then 3 to 4 together, and the result is 3.
int TResultListModel::RemoveRowsIf(const std::function<bool(int row)>& remove) {
    int removed = 0;
    // From the last row to the first, so the indexes still to visit stay valid.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (!remove(row)) continue;
        int first = row;
        while (first > 0 && remove(first - 1)) --first;
        beginRemoveRows({}, first, row);
        auto b = static_cast<std::ptrdiff_t>(first), e = static_cast<std::ptrdiff_t>(row) + 1;
        m_rows.erase(m_rows.begin() + b, m_rows.begin() + e);
        m_missingMarks.erase(m_missingMarks.begin() + b, m_missingMarks.begin() + e);
        m_cutRows.erase(m_cutRows.begin() + b, m_cutRows.begin() + e);
        // The ids may cover only the first rows. With 5 ids and rows 3 to 6 going, b is 3, e is 7
        // and end is 5, so two ids are erased.
        if (static_cast<std::size_t>(b) < m_groups.size()) {
            const auto end = std::min(e, static_cast<std::ptrdiff_t>(m_groups.size()));
            m_groups.erase(m_groups.begin() + b, m_groups.begin() + end);
            m_shades.erase(m_shades.begin() + b, m_shades.begin() + end);
        }
        endRemoveRows();
        removed += row - first + 1;
        row = first;
    }
    // Shades made again from the ids left: a group gone from between two others would leave them in
    // one shade.
    if (removed > 0 && !m_groups.empty()) ShadeGroups();
    return removed;
}

void TResultListModel::SetName(int row, const QString& name) {
    m_rows[static_cast<std::size_t>(row)].Name = name.toUtf8().toStdString();
    emit dataChanged(index(row, ColName), index(row, ColName));
}

void TResultListModel::SetLocation(int row, const QString& location) {
    // A new string is made because other rows may share the old one; they keep their location
    // until they are changed themselves.
    m_rows[static_cast<std::size_t>(row)].Folder =
        std::make_shared<const std::string>(location.toUtf8().toStdString());
    emit dataChanged(index(row, ColLocation), index(row, ColLocation));
}

void TResultListModel::MarkSizeDeleted(int row) {
    m_rows[static_cast<std::size_t>(row)].SizeDeleted = true;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The snapshot in m_missingMarks is not changed here, so the red, struck-out look follows at the
// next RefreshMissingMarks.
void TResultListModel::AppendMissingMark(int row) {
    TResultRow& r = m_rows[static_cast<std::size_t>(row)];
    // Stops at 65,535: wrapping to 0 would make the row lose its mark.
    if (r.MissingMarks < UINT16_MAX) ++r.MissingMarks;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TResultListModel::RefreshMissingMarks() {
    m_missingMarks.resize(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_missingMarks[i] = CarriesMissingMark(m_rows[i]) ? 'n' : 'p';
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TResultListModel::SetMissingMarksOn(bool on) {
    if (on == m_missingMarksOn) return;
    m_missingMarksOn = on;
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool TResultListModel::IsMarkedMissing(int row) const {
    // A negative row turns into a huge std::size_t and so fails the size check.
    return m_missingMarksOn && static_cast<std::size_t>(row) < m_missingMarks.size() &&
           m_missingMarks[static_cast<std::size_t>(row)] == 'n';
}

bool TResultListModel::HasMarkedMissing() const {
    return m_missingMarksOn &&
           std::find(m_missingMarks.begin(), m_missingMarks.end(), 'n') != m_missingMarks.end();
}

void TResultListModel::Sort(int column, bool descending) {
    if (column < 0 || column >= columnCount()) return;
    std::vector<TSortKey> keys(m_rows.size());
    // One key per row, made before sorting, saves building cell texts in every comparison. The
    // keys also have to be read before the rows are moved out below.
    for (std::size_t i = 0; i < m_rows.size(); ++i) keys[i] = SortKeyOf(m_rows[i], column);
    std::vector<std::size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = CompareSortKeys(keys[a], keys[b]);
        // Turning the comparison round, instead of reversing the finished order, keeps equal rows
        // in their present order both ways.
        return descending ? c > 0 : c < 0;
    });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    TResultRows rows;
    std::vector<char> marks;
    std::vector<bool> cuts;
    std::vector<std::uint32_t> groups;
    rows.reserve(order.size());
    const bool grouped = m_groups.size() == m_rows.size();
    for (std::size_t i : order) {
        rows.push_back(std::move(m_rows[i]));
        marks.push_back(i < m_missingMarks.size() ? m_missingMarks[i] : 'p');
        cuts.push_back(i < m_cutRows.size() && m_cutRows[i]);
        if (grouped) groups.push_back(m_groups[i]);
    }
    QModelIndexList from = persistentIndexList(), to;
    std::vector<int> newRowOf(order.size());
    // `order` gives the old row for each new position; this is its inverse. With order {2, 0, 1},
    // old row 2 goes to 0, row 0 to 1 and row 1 to 2. m_rows still has its full size here, though
    // its entries are moved from, so index() accepts the new positions.
    for (std::size_t pos = 0; pos < order.size(); ++pos) newRowOf[order[pos]] = static_cast<int>(pos);
    for (const QModelIndex& idx : from)
        to << index(newRowOf[static_cast<std::size_t>(idx.row())], idx.column());
    m_rows = std::move(rows);
    m_missingMarks = std::move(marks);
    m_cutRows = std::move(cuts);
    m_groups = std::move(groups);  // ids that did not cover every row cannot follow them: gone
    m_shades = ShadesOfGroups(m_groups);
    // Views hold the selection and current row as persistent indexes; left alone, they would stay
    // at the old row numbers and point at other files.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace corvid

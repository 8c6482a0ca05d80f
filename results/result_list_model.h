#pragma once
// The rows of a file result list, with the per-row marks the actions need (missing, cut). Rows arrive
// in batches (one insert per batch); their texts are made in data() and icons are resolved lazily,
// for the rows a view asks for.

#include <QAbstractTableModel>
#include <QIcon>
#include <cstdint>
#include <functional>
#include <vector>

#include "results/group_shades.h"
#include "results/result_row.h"

namespace corvid {

class TResultListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { ColName, ColLocation, ColSize, ColModified, ColType, ColumnCount };

    // The Find Files list's columns unless others are given (the duplicate list has six).
    explicit TResultListModel(QObject* parent = nullptr, QStringList headers = {});

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edit of a name is not applied here: nameEdited lets the page rename the file first.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    const TResultRows& Rows() const { return m_rows; }
    const TResultRow& Row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    void AppendRows(TResultRows batch);
    void SetRows(TResultRows rows);
    void Clear();
    // Removes the rows for which `remove` says so (one reset-free removal per run of rows). The group
    // shades are made again from the ids of the rows that are left.
    int RemoveRowsIf(const std::function<bool(int row)>& remove);
    // A renamed file, or a row whose folder was renamed.
    void SetName(int row, const QString& name);
    void SetLocation(int row, const QString& location);
    // "Deleted" in the Size column; the missing mark appended to the Modified text.
    void MarkSizeDeleted(int row);
    void AppendMissingMark(int row);

    // Missing marks: "n" for a row whose Modified text carries the missing mark, "p" otherwise.
    void RefreshMissingMarks();
    void SetMissingMarksOn(bool on);
    bool IsMarkedMissing(int row) const;
    bool HasMarkedMissing() const;

    std::vector<bool>& CutRows() { return m_cutRows; }

    // The duplicate list's group ids, one per row (see ShadesOfGroups), once they are known; they
    // follow their rows through removals and sorts, and go with SetRows.
    void SetGroups(std::vector<std::uint32_t> groups);
    const std::vector<std::uint32_t>& Groups() const { return m_groups; }
    const std::vector<TGroupShade>& Shades() const { return m_shades; }

    // Sorts by a column: Size by the size and Modified by the time (values of a search's rows, what
    // the texts stand for in a reopened list), other columns by text (see sort_keys.h). Stable,
    // descending when asked.
    void Sort(int column, bool descending);

    // Icons: none when "Don't draw icons" is on or no provider is set.
    void SetIconProvider(std::function<QIcon(const TResultRow&)> provider) {
        m_iconProvider = std::move(provider);
    }

  signals:
    void nameEdited(int row, const QString& newName);

  private:
    static constexpr std::size_t kFreeSlice = 20000;
    void FreeDiscardedSlice();
    void ShadeGroups();

    QStringList m_headers;
    TResultRows m_rows;
    std::vector<std::uint32_t> m_groups;
    std::vector<TGroupShade> m_shades;
    std::vector<TResultRows> m_discarded;  // old rows still to be freed
    std::vector<char> m_missingMarks;
    std::vector<bool> m_cutRows;
    bool m_missingMarksOn = false;
    std::function<QIcon(const TResultRow&)> m_iconProvider;
};

}  // namespace corvid

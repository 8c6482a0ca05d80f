#pragma once
// One hive's result list as a table: Time, Key Name and the third column ("stringovi"), cut from
// the record string of each row only when a view asks for it. Nothing is kept per row but the
// record. Records arrive in batches from the walk (one insert per batch).

#include <QAbstractTableModel>
#include <QIcon>
#include <initializer_list>
#include <string>
#include <vector>

#include "registry/key_time.h"

namespace corvid {

class TRegResultsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { ColTime, ColKeyName, ColExtra, ColumnCount };

    explicit TRegResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The hive's record list, in view order.
    const std::vector<std::string>& Records() const { return m_records; }
    // A run over this hive starts: the record list is emptied, and the rows with it.
    void Clear();
    void AppendRecords(std::vector<std::string> batch);
    // A refused search: the view shows no rows, the records stay behind it until the next run.
    void HideRows();

    // The Key Name of a shown row (what a double-click opens and a bookmark stores).
    QString KeyName(int row) const;
    // Sorts the record list by a column's rule (record_sort.h).
    void Sort(int column, bool reversed);
    // The shown rows as saved lines (Time, Key Name and third column run together).
    std::vector<std::string> SaveLines() const;

    void SetMonthNames(const TMonthNames& months) { m_months = months; }
    // The image every row shows.
    void SetRowIcon(const QIcon& icon) { m_icon = icon; }

  private:
    std::vector<std::string> m_records;
    int m_shown = 0;  // rows the view shows: the record count, or 0 after a refusal
    TMonthNames m_months = EnglishMonthNames();
    QIcon m_icon;
};

// The lines of several views one after another, in the order given (Save All passes the five
// hives' views in tab order); views with no rows add nothing.
std::vector<std::string> SaveLinesOfViews(std::initializer_list<const TRegResultsModel*> views);

}  // namespace corvid

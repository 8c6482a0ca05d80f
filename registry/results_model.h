#pragma once
// One hive's result list as a table: Time, Key Name and the third column ("Value / Data": the matched
// value's name or the key's data), made from each row's hit only when a view asks for it. Nothing is kept per
// row but the hit (reg_hits.h). Hits arrive in batches from the walk (one insert per batch).

#include <QAbstractTableModel>
#include <QIcon>
#include <initializer_list>
#include <string>
#include <vector>

#include "registry/key_time.h"
#include "registry/reg_hits.h"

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

    // The hive's hits, in view order.
    const TRegHits& Hits() const { return m_hits; }
    // A run over this hive starts: the hits are dropped, and the rows with them.
    void Clear();
    // Copies of the batch's hits come last.
    void AppendHits(const TRegHits& batch);
    // A refused search: the view shows no rows, the hits stay behind it until the next run.
    void HideRows();

    // The Key Name of a shown row (what a double-click opens and a bookmark stores).
    QString KeyName(int row) const;
    // Sorts the hits by a column's rule (hit_sort.h).
    void Sort(int column, bool reversed);
    // The shown rows as saved lines (the Time, a tab, then Key Name and third column run together).
    std::vector<std::string> SaveLines() const;
    // The key paths of the shown rows, each once, in view order (what a .reg export writes).
    std::vector<std::string> ShownKeyPaths() const;

    void SetMonthNames(const TMonthNames& months) { m_months = months; }
    // The image every row shows.
    void SetRowIcon(const QIcon& icon) { m_icon = icon; }

  private:
    TRegHits m_hits;
    int m_shown = 0;  // rows the view shows: the hit count, or 0 after a refusal
    TMonthNames m_months = EnglishMonthNames();
    QIcon m_icon;
};

// The lines of several views one after another, in the order given (Save All passes the five
// hives' views in tab order); views with no rows add nothing.
std::vector<std::string> SaveLinesOfViews(std::initializer_list<const TRegResultsModel*> views);

}  // namespace corvid

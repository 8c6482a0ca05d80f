#pragma once
// Draws the mark of the file a selection rule keeps in its group: a tick and bold type in the Name
// column (of a result list's cells), so that the one file left unselected reads as chosen, not forgotten.

#include <functional>

#include "ui/common/result_columns.h"

namespace corvid {

class TKeptMarkDelegate : public TResultItemDelegate {
  public:
    // `kept` tells whether a row carries the mark; the cells are drawn as every result list's.
    TKeptMarkDelegate(int nameColumn, int locationColumn, int minuteColumn, std::function<bool(int row)> kept,
                      QObject* parent);

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    int m_nameColumn;
    std::function<bool(int row)> m_kept;
};

}  // namespace corvid

/*
 * Puts a tick and bold type on the name cell of each row the callback picks, and leaves other
 * cells to the base delegate.
 */
#include "ui/file_pages/kept_mark_delegate.h"

#include <utility>

namespace corvid {

TKeptMarkDelegate::TKeptMarkDelegate(int nameColumn, int locationColumn, int minuteColumn,
                                     std::function<bool(int row)> kept, QObject* parent)
    : TResultItemDelegate(nameColumn, locationColumn, minuteColumn, parent),
      m_nameColumn(nameColumn),
      m_kept(std::move(kept)) {}

void TKeptMarkDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // Has to run first: the tick goes before the text it fills in.
    TResultItemDelegate::initStyleOption(option, index);
    if (index.column() != m_nameColumn || !m_kept(index.row())) return;
    option->font.setBold(true);
    option->text = QStringLiteral("✔ ") + option->text;
}

}  // namespace corvid

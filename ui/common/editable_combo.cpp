/*
 * Builds an editable combo box without a parent, for the caller to place; its width is reckoned
 * from 12 characters.
 */
#include "ui/common/editable_combo.h"

#include <QComboBox>

namespace corvid {

QComboBox* MakeEditableCombo(const char* name) {
    auto* combo = new QComboBox;
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    return combo;
}

}  // namespace corvid

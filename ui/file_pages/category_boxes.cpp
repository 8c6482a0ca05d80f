/*
 * Builds a row of four check boxes and copies their ticks into a search request; a box's index is
 * what ties its caption, object name and request field together.
 */
#include "ui/file_pages/category_boxes.h"

#include <QCheckBox>
#include <QHBoxLayout>

#include "findpage/find_request.h"

namespace corvid {

TCategoryBoxes::TCategoryBoxes(const char* const (&names)[4], QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Same order as `names` and as the indexes in Fill: index 2 is Images in all three places.
    const QString captions[] = {QStringLiteral("Movies"), QStringLiteral("Music"), QStringLiteral("Images"),
                                QStringLiteral("Office Documents")};
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        m_boxes[i] = new QCheckBox(captions[i]);
        m_boxes[i]->setObjectName(QLatin1String(names[i]));
        row->addWidget(m_boxes[i]);
    }
}

void TCategoryBoxes::Fill(TFindRequest& request) const {
    request.Movies = m_boxes[0]->isChecked();
    request.Music = m_boxes[1]->isChecked();
    request.Images = m_boxes[2]->isChecked();
    request.OfficeDocuments = m_boxes[3]->isChecked();
}

}  // namespace corvid

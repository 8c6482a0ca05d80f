/*
 * Defaults for a page without a search button or heading options: Enter still means a search, and
 * SetSearchEnabled changes nothing.
 */
#include "ui/common/window_page.h"

namespace corvid {

TWindowPage::TWindowPage(QWidget* parent) : QWidget(parent) {}

TWindowPage::~TWindowPage() = default;

QPushButton* TWindowPage::SearchButton() const {
    return nullptr;
}

void TWindowPage::SetSearchEnabled(bool) {}

TEnterUse TWindowPage::HandleEnter(QWidget*) {
    return TEnterUse::Search;
}

QWidget* TWindowPage::HeadingOptions() const {
    return nullptr;
}

}  // namespace corvid

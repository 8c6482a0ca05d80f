/*
 * Builds a fixed-width column of three collapsible sections and turns their controls into one
 * search request. The constructor fills parallel arrays of sections, headers, panels, buttons and
 * links, and later methods walk them by the same index, 0 to 2. ShowPanel records the open section
 * in m_openPanel, and FitOpenSection shares out the height from it. The Find buttons share one
 * signal and the save links another, so the page that listens cannot tell from them which section
 * was clicked.
 */
#include "ui/file_pages/request_panels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/link_label.h"
#include "ui/common/location_picker.h"
#include "ui/file_pages/category_boxes.h"
#include "ui/file_pages/date_section.h"
#include "ui/file_pages/name_location_section.h"

namespace corvid {
namespace {

QPushButton* MakeHeader(const QString& caption, const char* name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    b->setStyleSheet(QStringLiteral("text-align:left; font-weight:bold; padding:3px;"));
    return b;
}

}  // namespace

TRequestPanels::TRequestPanels(const names::TFilePageNames& names,
                               std::span<const TFixedAttribute> fixedAttributes, Dialogs& dialogs,
                               QWidget* parent)
    : QWidget(parent) {
    m_name = new TNameLocationSection(names.Name, dialogs);
    m_date = new TDateSection(names.Date);
    m_attributes = new TAttributesSizeSection(names.Attributes, fixedAttributes);
    m_sections = {m_name, m_date, m_attributes};
    connect(m_name, &TNameLocationSection::resultsCleared, this, &TRequestPanels::resultsCleared);

    auto* leftLayout = new QVBoxLayout(this);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    const QString headerCaptions[] = {QStringLiteral("Name and Location"), QStringLiteral("Date"),
                                      QStringLiteral("Attributes and Size")};
    // An accordion: the open section takes the height it needs and the headers of the others follow
    // it; the room left stays below, unless the list of "Specify Locations" can use it.
    int width = 270;
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        m_headers[i] = MakeHeader(headerCaptions[i], names.Headers[i]);
        // The index is captured by value, so each header still opens its own section after the
        // loop has ended.
        connect(m_headers[i], &QPushButton::clicked, this, [this, i] { ShowPanel(static_cast<int>(i)); });
        m_panels[i] = new QWidget;
        auto* v = new QVBoxLayout(m_panels[i]);
        v->setContentsMargins(2, 2, 2, 2);
        v->addWidget(m_sections[i]);
        v->addLayout(BuildButtonRow(names, i));
        leftLayout->addWidget(m_headers[i]);
        leftLayout->addWidget(m_panels[i]);
        // The column is as wide as the neediest section, open or closed, so switching sections
        // does not shift the page. Minimum widths of 250, 310 and 290 give 310; three widths below
        // 270 give 270.
        width = std::max(width, m_panels[i]->minimumSizeHint().width());
    }
    // This stretch must stay the last item of the layout: FitOpenSection finds it at count() - 1.
    leftLayout->addStretch(1);
    m_accordion = leftLayout;
    connect(&Locations(), &TLocationPicker::modeChanged, this, &TRequestPanels::FitOpenSection);
    setFixedWidth(width);

    m_categories = new TCategoryBoxes(names.Categories, this);
}

QLayout* TRequestPanels::BuildButtonRow(const names::TFilePageNames& names, std::size_t index) {
    m_findButtons[index] = new QPushButton(QStringLiteral("Find"));
    m_findButtons[index]->setObjectName(QLatin1String(names.FindButtons[index]));
    connect(m_findButtons[index], &QPushButton::clicked, this, &TRequestPanels::findClicked);
    m_saveLinks[index] = MakeLink(QStringLiteral("Save Search"), names.SaveLinks[index]);
    connect(m_saveLinks[index], &QLabel::linkActivated, this, &TRequestPanels::saveClicked);
    auto* row = new QHBoxLayout;
    row->addWidget(m_saveLinks[index]);
    row->addStretch();
    row->addWidget(m_findButtons[index]);
    // Without a name no label is made and the entry stays null, which ShowPleaseWait checks for.
    if (names.PleaseWait[index]) {
        m_pleaseWait[index] = new QLabel(QStringLiteral("Please Wait"));
        m_pleaseWait[index]->setObjectName(QLatin1String(names.PleaseWait[index]));
        m_pleaseWait[index]->hide();
        row->addWidget(m_pleaseWait[index]);
    }
    return row;
}

TFindRequest TRequestPanels::Request() const {
    TFindRequest request;
    for (const TRequestSection* section : m_sections) section->Fill(request);
    m_categories->Fill(request);
    return request;
}

TLocationPicker& TRequestPanels::Locations() {
    return m_name->Locations();
}

bool TRequestPanels::IgnoreJunctions() const {
    return m_attributes->IgnoreJunctions();
}

QWidget* TRequestPanels::CategoryBoxes() const {
    return m_categories;
}

void TRequestPanels::Reset() {
    for (TRequestSection* section : m_sections) section->Reset();
    // The sections are reset first because ShowPanel copies FilterSummary into the tooltips of the
    // closed ones; the other way round the tooltips would still describe the old filters.
    ShowPanel(0);
    for (QLabel* l : m_saveLinks) l->hide();
}

void TRequestPanels::ReturnToIdle() {
    Locations().RestoreAfterSearch();
    ShowPanel(0);
    SetHeadersEnabled(true);
    SetInputsLocked(false);
    SetSearching(false);
}

void TRequestPanels::ShowPanel(int index) {
    m_openPanel = index;
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        const bool open = static_cast<int>(i) == index;
        m_panels[i]->setVisible(open);
        // A closed section cannot change until it is opened again.
        m_headers[i]->setToolTip(open ? QString() : m_sections[i]->FilterSummary());
    }
    FitOpenSection();
}

// Exactly one of two items takes the spare height. With section 0 open and more than one location
// allowed, its panel gets factor 1 and the trailing stretch 0; with section 1 open they get 0 and
// 1. It runs on a section change and on modeChanged, since either can alter the outcome.
void TRequestPanels::FitOpenSection() {
    const bool listGrows = m_openPanel == 0 && !m_name->Locations().OneLocation();
    m_accordion->setStretchFactor(m_panels[0], listGrows ? 1 : 0);
    m_accordion->setStretch(m_accordion->count() - 1, listGrows ? 0 : 1);
}

void TRequestPanels::SetInputsLocked(bool locked) {
    for (TRequestSection* section : m_sections) section->SetInputsLocked(locked);
}

void TRequestPanels::SetSearching(bool searching) {
    for (QPushButton* b : m_findButtons) {
        b->setText(searching ? QStringLiteral("Stop") : QStringLiteral("Find"));
        // Enabled in both cases, because the same button has to be clickable to stop a running
        // search. This also undoes an earlier SetFindButtonsEnabled(false).
        b->setEnabled(true);
    }
    Locations().SetSearching(searching);
}

void TRequestPanels::SetHeadersEnabled(bool enabled) {
    for (QPushButton* h : m_headers) h->setEnabled(enabled);
}

void TRequestPanels::SetSaveLinksVisible(bool visible) {
    for (QLabel* l : m_saveLinks) l->setVisible(visible);
}

void TRequestPanels::SetFindButtonsEnabled(bool enabled) {
    for (QPushButton* b : m_findButtons) b->setEnabled(enabled);
}

void TRequestPanels::ShowPleaseWait(bool show) {
    for (std::size_t i = 0; i < m_findButtons.size(); ++i) {
        // The button is hidden even where no label exists to take its place.
        m_findButtons[i]->setVisible(!show);
        if (m_pleaseWait[i]) {
            QFont f = m_pleaseWait[i]->font();
            f.setPointSize(show ? 14 : 8);
            m_pleaseWait[i]->setFont(f);
            m_pleaseWait[i]->setStyleSheet(QStringLiteral("color: navy;"));
            m_pleaseWait[i]->setVisible(show);
        }
    }
}

}  // namespace corvid

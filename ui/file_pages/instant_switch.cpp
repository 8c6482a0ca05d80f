/*
 * Ties the check box to the request panels, the index search and the list. Changes of name or
 * location and changes of the index's state lead to Refresh, which decides whether the box is
 * enabled; typing, ticking the box or a Find then hands the current criteria to the search. Typing
 * and Find share that one search, and m_findRunning decides which signal its next answer becomes.
 * A separate timer has the rows on screen checked after the list scrolls or changes.
 */
#include "ui/file_pages/instant_switch.h"

#include <QComboBox>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include "findpage/find_request.h"
#include "results/result_list_model.h"
#include "ui/common/location_picker.h"
#include "ui/common/object_names.h"
#include "ui/file_pages/instant_search.h"
#include "ui/file_pages/request_panels.h"

namespace corvid {

TInstantSwitch::TInstantSwitch(TLiveIndex* index, TRequestPanels& panels, TResultListModel& model,
                               QTreeView* list, std::function<bool()> walkBusy, QWidget* parent)
    : QCheckBox(QStringLiteral("Instant"), parent),
      m_panels(panels),
      m_list(list),
      m_walkBusy(std::move(walkBusy)),
      m_search(new TInstantSearch(index, model, this)),
      m_shownCheck(new QTimer(this)),
      m_retry(new QTimer(this)) {
    setObjectName(QLatin1String(names::kInstantSwitch));
    // Ticked before toggled is connected, so that construction does not start a search.
    setChecked(true);
    connect(m_search, &TInstantSearch::readyChanged, this, &TInstantSwitch::Refresh);
    connect(m_search, &TInstantSearch::answered, this, &TInstantSwitch::OnAnswered);
    connect(this, &QCheckBox::toggled, this, &TInstantSwitch::Toggled);
    m_retry->setSingleShot(true);
    m_retry->setInterval(200);
    connect(m_retry, &QTimer::timeout, this, &TInstantSwitch::Refresh);

    const names::TNameSectionNames& boxes = names::kFindFiles.Name;
    if (auto* name = panels.findChild<QComboBox*>(QLatin1String(boxes.FileName)))
        connect(name, &QComboBox::editTextChanged, this, &TInstantSwitch::NameTyped);
    if (auto* chooser = panels.findChild<QComboBox*>(QLatin1String(boxes.Locations.Chooser)))
        connect(chooser, &QComboBox::editTextChanged, this, &TInstantSwitch::Refresh);
    connect(&panels.Locations(), &TLocationPicker::modeChanged, this, &TInstantSwitch::Refresh);
    connect(&panels.Locations(), &TLocationPicker::locationsChanged, this, &TInstantSwitch::Refresh);

    // The rows on screen are checked once the list has settled after a scroll or new rows.
    m_shownCheck->setSingleShot(true);
    // A zero interval fires once control is back in the event loop, so a burst of scroll and model
    // signals ends in one check.
    m_shownCheck->setInterval(0);
    connect(m_shownCheck, &QTimer::timeout, this, &TInstantSwitch::CheckShownRows);
    const auto check = [this] { m_shownCheck->start(); };
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, check);
    connect(&model, &QAbstractItemModel::rowsInserted, this, check);
    connect(&model, &QAbstractItemModel::modelReset, this, check);
    connect(&model, &QAbstractItemModel::layoutChanged, this, check);
    Refresh();
}

TInstantSwitch::~TInstantSwitch() = default;

TSearchCriteria TInstantSwitch::Criteria() const {
    TFindRequest request = m_panels.Request();
    TLocationPicker& where = m_panels.Locations();
    // In one-location mode the chooser's own locations replace those the panels put in the
    // request.
    if (where.OneLocation()) request.SelectedLocations = where.ChooserLocations();
    TSearchCriteria criteria;
    FillCriteria(request, CategoryMasks(request), criteria);
    return criteria;
}

void TInstantSwitch::Refresh() {
    if (!m_search->Ready()) {
        setEnabled(false);
        setToolTip(m_search->NotReadyReason());
        return;
    }
    const std::optional<bool> covered = m_search->Covers(Criteria());
    // Coverage is unknown while the index is being changed. The box keeps its present state and
    // the question is put again 200 ms later.
    if (!covered) {
        m_retry->start();
        return;
    }
    // Has to be read before setEnabled, which would hide the change from disabled to enabled.
    const bool opened = *covered && !isEnabled();
    setEnabled(*covered);
    setToolTip(
        *covered ? QStringLiteral("Results follow the typed name, answered from the index of names.")
                 : QStringLiteral("The index of names does not hold this location: Find searches the disk."));
    // A name typed while the index could not answer is answered now.
    if (opened && isChecked() && !NameText().isEmpty() && !m_walkBusy()) m_search->Schedule(Criteria());
}

QString TInstantSwitch::NameText() const {
    const auto* name = m_panels.findChild<QComboBox*>(QLatin1String(names::kFindFiles.Name.FileName));
    return name ? name->currentText() : QString();
}

void TInstantSwitch::NameTyped() {
    // Comes first so that the enabled state tested below belongs to the present criteria, not to
    // those before the key.
    Refresh();
    if (!isEnabled() || !isChecked() || m_walkBusy()) return;
    m_search->Schedule(Criteria());
}

// Ticking the box answers the present name without the typing pause; unticking drops a waiting or
// running query but leaves the rows already listed.
void TInstantSwitch::Toggled(bool on) {
    if (!on) {
        Stop();
        return;
    }
    if (isEnabled() && !m_walkBusy()) m_search->RunNow(Criteria());
}

bool TInstantSwitch::AnswerFind() {
    Refresh();
    if (!isEnabled() || !isChecked()) {
        // The walk fills the list now: nothing typed before may still come.
        Stop();
        return false;
    }
    // A typing query cancelled by RunNow is not announced, so the next answer belongs to this
    // Find. Should typing replace the Find's query, the replacement's answer ends the Find
    // instead.
    m_findRunning = true;
    m_search->RunNow(Criteria());
    return true;
}

// Answers to typing do not count as busy; only a Find does.
bool TInstantSwitch::Busy() const {
    return m_findRunning && m_search->Busy();
}

void TInstantSwitch::Stop() {
    m_search->Stop();
}

void TInstantSwitch::OnAnswered(const QString& statusLine, bool cancelled) {
    // A Find is reported even when cancelled, so that whoever waits for it hears the end. A
    // cancelled answer to typing stays silent.
    if (m_findRunning) {
        m_findRunning = false;
        emit findAnswered(statusLine);
        return;
    }
    if (!cancelled) emit statusText(statusLine);
}

void TInstantSwitch::CheckShownRows() {
    const int rows = m_list->model() ? m_list->model()->rowCount() : 0;
    if (rows == 0) return;
    const int first = std::max(0, m_list->indexAt(QPoint(0, 0)).row());
    // indexAt gives row -1 below the last row: with 10 rows in a view that has room for 30, rows 0
    // to 9 are checked.
    const int last = m_list->indexAt(QPoint(0, m_list->viewport()->height() - 1)).row();
    m_search->CheckShownRows(first, last < 0 ? rows - 1 : last);
}

}  // namespace corvid

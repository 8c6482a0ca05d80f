/*
 * Moves the page's result state between events: a search click marks its tab empty, the walk's
 * start sets the marker that limits Cancel, and the run's end clears the marker and sets the flag
 * and buttons from the row count.
 */
#include "registry/page_state.h"

namespace corvid {

void TRegPageState::SearchClicked(int activeTab) {
    m_flags[Index(activeTab)] = kHiveNoRows;
    m_saveAllVisible = false;
}

void TRegPageState::WalkStarted(int hive) {
    // Only a hive already marked as without rows loses its button here; one still flagged with
    // rows keeps it.
    if (m_flags[Index(hive)] == kHiveNoRows) m_saveVisible[Index(hive)] = false;
    m_walkMarker = kWalkInProgress;
    m_walkedHive = hive;
}

void TRegPageState::RunEnded(int hive, int rowCount) {
    m_walkMarker.clear();
    m_flags[Index(hive)] = rowCount > 0 ? kHiveHasRows : kHiveNoRows;
    m_saveVisible[Index(hive)] = rowCount > 0;
    m_saveAllVisible = rowCount > 0;
}

void TRegPageState::Refused(int activeTab) {
    // The Save button stays as it is until the next tab switch.
    m_flags[Index(activeTab)] = kHiveNoRows;
    m_saveAllVisible = false;
}

void TRegPageState::TabShown(int tab) {
    // Clearing all first leaves at most the shown tab's button on.
    m_saveVisible.fill(false);
    m_saveVisible[Index(tab)] = m_flags[Index(tab)] == kHiveHasRows;
}

void TRegOptionBoxes::ModeChosen(TRegSearchMode mode) {
    if (mode == TRegSearchMode::KeyName) {
        DelimiterEnabled = true;
        PeriodEnabled = true;
        return;
    }
    DelimiterChecked = false;
    DelimiterEnabled = false;
    PeriodChecked = false;
    PeriodEnabled = false;
    PeriodGroupEnabled = false;
}

TRegSearchDecision DecideSearch(const TRegSearchRequest& request) {
    return {RefusalMessage(request), ChooseRun(request)};
}

}  // namespace corvid

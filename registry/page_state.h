#pragma once
// The Search Registry page's state apart from its widgets: the per-hive result flags, the walk
// marker, which Save button shows, Save All, Cancel on a tab switch, and the enabling of the option
// boxes. The page calls the event functions and sets its widgets from the queries.

#include <array>
#include <optional>
#include <string>

#include "registry/search_request.h"

namespace corvid {

// The result tabs: one per hive in THive's order, then "All hives".
inline constexpr int kAllHivesTab = 5;
inline constexpr int kResultTabCount = 6;

inline constexpr const char* kHiveHasRows = "da";
inline constexpr const char* kHiveNoRows = "ne";
inline constexpr const char* kWalkInProgress = "zabrani";

class TRegPageState {
  public:
    // Search clicked on the active tab: its result flag becomes "ne" and Save All hides.
    void SearchClicked(int activeTab);
    // The walk's first visit: the walked hive's Save button hides; the walk marker is set.
    void WalkStarted(int hive);
    // The end of a run (finished, cancelled or failed), with the rows the hive's view now has.
    void RunEnded(int hive, int rowCount);
    // A value-name or data search refused for an empty box: the view shows no rows.
    void Refused(int activeTab);
    // A hive tab was shown, or the page brought up with that tab active.
    void TabShown(int tab);

    bool SaveButtonVisible(int hive) const { return m_saveVisible[Index(hive)]; }
    bool SaveAllVisible() const { return m_saveAllVisible; }
    // While a walk runs, Cancel works only on the walked hive's tab.
    bool CancelEnabled(int shownTab) const { return m_walkMarker.empty() || shownTab == m_walkedHive; }
    // "da", "ne", or empty before the hive's first run.
    const std::string& ResultFlag(int hive) const { return m_flags[Index(hive)]; }
    // "zabrani" while a walk runs, else empty.
    const std::string& WalkMarker() const { return m_walkMarker; }
    bool Walking() const { return !m_walkMarker.empty(); }
    int WalkedHive() const { return m_walkedHive; }

  private:
    static std::size_t Index(int tab) {
        return static_cast<std::size_t>(tab < 0 ? 0 : tab >= kResultTabCount ? kResultTabCount - 1 : tab);
    }
    std::array<std::string, kResultTabCount> m_flags;
    std::array<bool, kResultTabCount> m_saveVisible{};
    bool m_saveAllVisible = false;
    std::string m_walkMarker;
    int m_walkedHive = -1;
};

// The option boxes: "Use Delimiter (;)", the period box and the group of its four pickers.
struct TRegOptionBoxes {
    bool DelimiterEnabled = true;
    bool DelimiterChecked = false;
    bool PeriodEnabled = true;
    bool PeriodChecked = false;
    bool PeriodGroupEnabled = false;

    // A mode's radio button clicked: the key-name mode enables both boxes (leaving their ticks and
    // the pickers as they are); the other modes untick and disable them and the pickers.
    void ModeChosen(TRegSearchMode mode);
    // The period box clicked: the group follows its own state, not the tick.
    void PeriodBoxClicked() { PeriodGroupEnabled = !PeriodGroupEnabled; }
};

// What a click on Search leads to: a refusal with its message, or a run.
struct TRegSearchDecision {
    std::optional<std::string> Refusal;  // the message box text (title kRegMessageTitle)
    TRegRun Run = TRegRun::KeyNames;
};
TRegSearchDecision DecideSearch(const TRegSearchRequest& request);

}  // namespace corvid

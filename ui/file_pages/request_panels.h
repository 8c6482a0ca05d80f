#pragma once
// The left side of both file-search pages: the sections "Name and Location", "Date" and "Attributes
// and Size" stacked as an accordion, each under its header with a Find button and a "Save Search"
// link below it. What the two pages do differently (the object names, the duplicate page's fixed
// "Directory" box and its "Please Wait" labels) is data they give.

#include <QStringList>
#include <QWidget>
#include <array>
#include <span>

#include "findpage/find_request.h"
#include "ui/common/object_names.h"
#include "ui/file_pages/attributes_size_section.h"

class QBoxLayout;
class QLabel;
class QLayout;
class QPushButton;

namespace corvid {

class Dialogs;
class TCategoryBoxes;
class TDateSection;
class TLocationPicker;
class TNameLocationSection;
class TRequestSection;

class TRequestPanels : public QWidget {
    Q_OBJECT
  public:
    TRequestPanels(const names::TFilePageNames& names, std::span<const TFixedAttribute> fixedAttributes,
                   Dialogs& dialogs, QWidget* parent = nullptr);

    // The request the controls describe.
    TFindRequest Request() const;
    TNameLocationSection& NameAndLocation() { return *m_name; }
    TLocationPicker& Locations();
    bool IgnoreJunctions() const;

    // The start-up state of the controls.
    void Reset();
    // Back to idle after a search or a stop: the chooser's locations again, the first section shown,
    // the inputs unlocked, the buttons reading "Find".
    void ReturnToIdle();
    // The category boxes, which the page puts under its result list; their state is part of Request().
    QWidget* CategoryBoxes() const;
    // Opens one section (0 to 2); the others close to their headers, whose tooltips say what they
    // filter.
    void ShowPanel(int index);
    // While a search runs the options, dates, attributes and size cannot change.
    void SetInputsLocked(bool locked);
    // The three buttons read "Stop" while a search runs, "Find" otherwise.
    void SetSearching(bool searching);
    void SetHeadersEnabled(bool enabled);
    void SetSaveLinksVisible(bool visible);
    // The duplicate page's comparison: the Find buttons give way to enlarged "Please Wait" labels.
    void ShowPleaseWait(bool show);
    // The other page's search disables these while it runs.
    void SetFindButtonsEnabled(bool enabled);
    QPushButton* FindButton(int index) const { return m_findButtons[static_cast<std::size_t>(index)]; }

  signals:
    void findClicked();
    void saveClicked();
    // The page's result list is to be emptied (a change of location mode or of locations).
    void resultsCleared();

  private:
    QLayout* BuildButtonRow(const names::TFilePageNames& names, std::size_t index);
    void FitOpenSection();

    int m_openPanel = 0;
    QBoxLayout* m_accordion = nullptr;
    TNameLocationSection* m_name = nullptr;
    TDateSection* m_date = nullptr;
    TAttributesSizeSection* m_attributes = nullptr;
    TCategoryBoxes* m_categories = nullptr;
    std::array<TRequestSection*, 3> m_sections{};
    std::array<QPushButton*, 3> m_headers{};
    std::array<QWidget*, 3> m_panels{};
    std::array<QPushButton*, 3> m_findButtons{};
    std::array<QLabel*, 3> m_saveLinks{};
    std::array<QLabel*, 3> m_pleaseWait{};
};

}  // namespace corvid

#pragma once
// The left side of both file-search pages: the "Name and Location", "Date" and "Attributes and
// Size" sections with their Find buttons and "Save Search" links. The two pages differ only in the
// object names of their controls and in the duplicate page's fixed "Directory" box.

#include <QStringList>
#include <QWidget>
#include <array>

#include "findpage/find_request.h"
#include "ui/location_picker.h"

class QAction;
class QBoxLayout;
class QLayout;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace corvid {

class Dialogs;

struct TRequestPanelNames {
    const char* Headers[3];
    const char* FindButtons[3];
    const char* SaveLinks[3];
    const char* FileName;
    const char* Phrase;
    const char* Options;
    TLocationPickerNames Locations;
    const char* Subfolders;
    const char* IgnoreJunctions;
    const char* Suffix;  // of the date, attribute and size controls
    const char* Categories[4];
    // The duplicate page: its "Please Wait" labels, its fixed "Directory" box and its "ReadOnly" name.
    bool DuplicatePage;
    const char* PleaseWait[3];
};

extern const TRequestPanelNames kFindFilesNames;
extern const TRequestPanelNames kDuplicateNames;

// A link label ("Save Search", "Previous Searches:").
QLabel* MakeLink(const QString& caption, const char* name);

class TRequestPanels : public QWidget {
    Q_OBJECT
  public:
    TRequestPanels(const TRequestPanelNames& names, Dialogs& dialogs, QWidget* parent = nullptr);

    // The request the controls describe.
    TFindRequest Request() const;
    TLocationPicker& Locations() { return *m_locationPicker; }
    bool IgnoreJunctions() const;

    // The start-up state of the controls.
    void Reset();
    // Back to idle after a search or a stop: the chooser's locations again, the first section shown,
    // the inputs unlocked, the buttons reading "Find".
    void ReturnToIdle();
    // The category boxes ("Movies", "Music", "Images", "Office Documents"), which the page puts under
    // its result list; their state is part of Request().
    QWidget* CategoryBoxes() const { return m_categoryBoxes; }
    void ShowPanel(int index);
    void FillHistory(const QStringList& entries);
    void FocusFileName();
    // While a search runs the options, dates, attributes and size cannot change.
    void LockSearchInputs();
    void UnlockSearchInputs();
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
    QWidget* BuildNamePanel();
    QWidget* BuildDatePanel();
    QWidget* BuildAttributesPanel();
    QLayout* BuildButtonRow(int index);
    void ToggleOption(QAction* action);
    void FitOpenSection();

    const TRequestPanelNames& m_names;
    Dialogs& m_dialogs;
    int m_optionCount = 0;
    int m_openPanel = 0;
    QBoxLayout* m_accordion = nullptr;

    std::array<QPushButton*, 3> m_headers{};
    std::array<QWidget*, 3> m_panels{};
    std::array<QPushButton*, 3> m_findButtons{};
    std::array<QLabel*, 3> m_saveLinks{};
    std::array<QLabel*, 3> m_pleaseWait{};
    QComboBox* m_fileName = nullptr;
    QLineEdit* m_phrase = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QAction* m_wholeWord = nullptr;
    QAction* m_caseSensitive = nullptr;
    QAction* m_excluded = nullptr;
    QAction* m_discardAll = nullptr;
    TLocationPicker* m_locationPicker = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QWidget* m_nameGroup = nullptr;
    QWidget* m_optionsGroup = nullptr;
    QWidget* m_dateContents = nullptr;
    QWidget* m_attributeContents = nullptr;
    std::array<QCheckBox*, 12> m_dateBoxes{};
    std::array<QDateEdit*, 6> m_datePickers{};
    std::array<QTimeEdit*, 6> m_timePickers{};
    std::array<QCheckBox*, 15> m_attributes{};
    QWidget* m_categoryBoxes = nullptr;
    std::array<QCheckBox*, 4> m_categories{};
    QCheckBox* m_ignoreJunctions = nullptr;
    QSpinBox* m_sizeMin = nullptr;
    QComboBox* m_sizeMinUnit = nullptr;
    QSpinBox* m_sizeMax = nullptr;
    QComboBox* m_sizeMaxUnit = nullptr;
};

}  // namespace corvid

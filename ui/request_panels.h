#pragma once
// The left side of both file-search pages: the "Name and Location", "Date" and "Attributes and
// Size" sections with their Find buttons and "Save Search" links. The two pages differ only in the
// object names of their controls and in the duplicate page's fixed "Directory" box.

#include <QStringList>
#include <QWidget>
#include <array>

#include "findpage/find_request.h"

class QAction;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QTreeWidget;

namespace corvid {

class Dialogs;

struct TRequestPanelNames {
    const char* Headers[3];
    const char* FindButtons[3];
    const char* SaveLinks[3];
    const char* FileName;
    const char* Phrase;
    const char* Options;
    const char* LocationMode;
    const char* SpecifyMode;
    const char* Chooser;
    const char* Locations;
    const char* Subfolders;
    const char* IgnoreJunctions;
    const char* Suffix;  // of the date, attribute and size controls
    const char* Categories[4];
    bool DuplicatePage;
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
    QStringList SelectedLocations() const { return m_selectedLocations; }
    void SetSelectedLocations(const QStringList& locations) { m_selectedLocations = locations; }
    // What the chooser's entry means as search locations (single-location mode).
    QStringList ChooserLocations() const;
    bool SingleLocation() const;
    bool IgnoreJunctions() const;
    QString FileNameText() const;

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
    // Points the chooser at a folder (the command line, a folder chosen in the browser).
    void SetLocation(const QString& folder);
    void LockSearchInputs();
    void UnlockSearchInputs();
    void SetButtons(const QString& caption);
    void SetHeadersEnabled(bool enabled);
    void SetSaveLinksVisible(bool visible);
    void SetLocationModesEnabled(bool enabled);
    // The duplicate page's comparison: the Find buttons give way to enlarged "Please Wait" labels.
    void ShowPleaseWait(bool show);
    // The other page's search disables these while it runs.
    void SetFindButtonsEnabled(bool enabled);
    QPushButton* FindButton(int index) const { return m_findButtons[static_cast<std::size_t>(index)]; }

    // Set while the page returns to idle: a location met twice is then not reported.
    bool SuppressDuplicateMessage = false;

  signals:
    void findClicked();
    void saveClicked();
    // The page's result list is to be emptied (a change of location mode or of locations).
    void resultsCleared();

  private:
    QWidget* BuildNamePanel();
    QWidget* BuildDatePanel();
    QWidget* BuildAttributesPanel();
    void ApplyChosenPlace();
    void SwitchToOneLocation();
    void SwitchToLocationList();
    void AddLocationRow(const QString& caption, const QString& pathToLocation, const QString& entry);
    bool IsNewLocation(const QString& entry);
    void ToggleOption(QAction* action);
    void AddPleaseWait(QBoxLayout* layout, int index);

    const TRequestPanelNames& m_names;
    Dialogs& m_dialogs;
    QStringList m_selectedLocations;
    int m_optionCount = 0;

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
    QRadioButton* m_locationMode = nullptr;
    QRadioButton* m_specifyMode = nullptr;
    QComboBox* m_placeChooser = nullptr;
    QTreeWidget* m_locations = nullptr;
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

#pragma once
// The Find Files page: the request panels on the left, the result list on the right. The logic
// lives in findpage/; this class binds it to the controls, which keep their form names as object
// names.

#include <QWidget>
#include <array>
#include <memory>

#include "findpage/find_request.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QTimer;
class QTreeView;
class QTreeWidget;

namespace corvid {

class Dialogs;
class TFileOperations;
class TFindRun;
class TFoundFilesModel;
class TOwnerQueue;
class TResultActions;
class TSearchHistory;

class TFindFilesPage : public QWidget {
    Q_OBJECT
public:
    TFindFilesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history, TOwnerQueue& queue,
                   QWidget* parent = nullptr);
    ~TFindFilesPage() override;

    TFoundFilesModel& Model() { return *m_model; }
    TFindRun& Run() { return *m_run; }
    TResultActions& Actions() { return *m_actions; }
    QTreeView* FoundFiles() const { return m_foundFiles; }
    QPushButton* FindButton() const { return m_findButtons[0]; }

    // The request the controls describe now.
    TFindRequest Request() const;
    QStringList SelectedLocations() const { return m_selectedLocations; }

    // Reset at start-up; back to idle after a search or a stop.
    void vratiparametre();
    void pripremazanovfind();
    // A click on any of the three Find / Stop buttons.
    void FindClicked();
    // Points the chooser at a folder (the command line, a folder chosen in the browser).
    void SetLocation(const QString& folder);
    // Fills the file-name box's drop-down from the history's run copy.
    void FillHistory(const QStringList& entries);
    // Reads a saved list into the result list (from "Previous Searches:" or the command line).
    bool OpenSavedList(const QString& path);
    void ShowPanel(int index);
    // "Don't draw icons".
    void SetDrawIcons(bool draw);

signals:
    void statusText(const QString& text);
    // A search of this page starts or ends (the other pages' search buttons follow).
    void searchRunning(bool running);

private:
    QWidget* BuildNamePanel();
    QWidget* BuildDatePanel();
    QWidget* BuildAttributesPanel();
    QWidget* BuildResults();

    void JscChange();
    // What the chooser's entry means as search locations (single-location mode).
    QStringList ChooserLocations() const;
    void RadioButton1Click();
    void RadioButton2Click();
    void AddLocationRow(const QString& caption, const QString& pathToLocation, const QString& entry);
    bool bezduplikata(const QString& entry);
    void ToggleOption(QAction* action);
    void zabrana();
    void odbrana();
    void SetButtons(const QString& caption);
    void OnSearchBegan();
    void OnSearchFinished(const QString& statusLine);
    void FoundFilesColumnClick(int column);
    void ShowListMenu(const QPoint& pos);
    void kontextmeni();
    QString ShowShellMenu(const QStringList& paths, const QPoint& at);
    void OnNameEdited(int row, const QString& newName);
    void SaveSearch();
    void PreviousSearches();
    std::vector<int> SelectedRows() const;

    Dialogs& m_dialogs;
    TFileOperations& m_files;
    TSearchHistory& m_history;
    std::unique_ptr<TFoundFilesModel> m_model;
    std::unique_ptr<TFindRun> m_run;
    std::unique_ptr<TResultActions> m_actions;
    QStringList m_selectedLocations;
    bool m_inPripremazanovfind = false;
    bool m_drawIcons = true;
    int m_optionCount = 0;

    std::array<QPushButton*, 3> m_headers{};
    std::array<QWidget*, 3> m_panels{};
    std::array<QPushButton*, 3> m_findButtons{};
    std::array<QLabel*, 3> m_saveLinks{};
    QComboBox* m_fileName = nullptr;
    QLineEdit* m_phrase = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QAction* m_wholeWord = nullptr;
    QAction* m_caseSensitive = nullptr;
    QAction* m_excluded = nullptr;
    QAction* m_discardAll = nullptr;
    QRadioButton* m_locationMode = nullptr;
    QRadioButton* m_specifyMode = nullptr;
    QComboBox* m_jsc = nullptr;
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
    QCheckBox* m_ignoreJunctions = nullptr;
    QSpinBox* m_sizeMin = nullptr;
    QComboBox* m_sizeMinUnit = nullptr;
    QSpinBox* m_sizeMax = nullptr;
    QComboBox* m_sizeMaxUnit = nullptr;
    std::array<QCheckBox*, 4> m_categories{};
    QTreeView* m_foundFiles = nullptr;
    QLabel* m_previousSearches = nullptr;
    QMenu* m_listMenu = nullptr;
    QAction* m_exmis = nullptr;
    QTimer* m_timer2 = nullptr;
};

}  // namespace corvid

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
class TResultListModel;
class TOwnerQueue;
class TResultActions;
class TSearchHistory;

class TRequestPanels;

class TFindFilesPage : public QWidget {
    Q_OBJECT
  public:
    TFindFilesPage(Dialogs& dialogs, TFileOperations& files, TSearchHistory& history, TOwnerQueue& queue,
                   QWidget* parent = nullptr);
    ~TFindFilesPage() override;

    TResultListModel& Model() { return *m_model; }
    TFindRun& Run() { return *m_run; }
    TResultActions& Actions() { return *m_actions; }
    QTreeView* ResultList() const { return m_foundFiles; }
    QPushButton* FindButton() const;
    TRequestPanels& Panels() { return *m_panels; }

    // The request the controls describe now.
    TFindRequest Request() const;
    QStringList SelectedLocations() const;

    // Reset at start-up; back to idle after a search or a stop.
    void ResetToStartup();
    void ReturnToIdle();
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
    QWidget* BuildResults();
    void OnSearchBegan();
    void OnSearchFinished(const QString& statusLine);
    void SortByColumn(int column);
    void ShowListMenu(const QPoint& pos);
    void ShowFileActionsMenu();
    QString ShowShellMenu(const QStringList& paths, const QPoint& at);
    void OnNameEdited(int row, const QString& newName);
    void SaveSearch();
    void PreviousSearches();

    Dialogs& m_dialogs;
    TFileOperations& m_files;
    TSearchHistory& m_history;
    std::unique_ptr<TResultListModel> m_model;
    std::unique_ptr<TFindRun> m_run;
    std::unique_ptr<TResultActions> m_actions;
    bool m_drawIcons = true;

    TRequestPanels* m_panels = nullptr;
    QTreeView* m_foundFiles = nullptr;
    QLabel* m_previousSearches = nullptr;
    QMenu* m_listMenu = nullptr;
    QAction* m_exportMissing = nullptr;
    QTimer* m_cutWatch = nullptr;
};

}  // namespace corvid

#pragma once
// What the two file-search pages share: the request panels on the left, a result list with its
// actions on the right, the Find / Stop cycle, "Save Search" and "Previous Searches:". Each page adds
// its own run and what it shows around the list.

#include <QStringList>
#include <memory>
#include <span>
#include <vector>

#include "platform/desktop/dialogs.h"
#include "ui/common/object_names.h"
#include "ui/common/window_page.h"
#include "ui/file_pages/attributes_size_section.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeView;

namespace corvid {

class TFileOperations;
class TRequestPanels;
class TResultActions;
class TResultListModel;
class TSearchHistory;
struct TFindRequest;

enum class TPageState {
    Idle,
    Searching,  // the walk runs: the Find buttons read "Stop"
    Comparing,  // the duplicate page reads the files it collected
};

struct TFileSearchPageSetup {
    const names::TFilePageNames& Names;
    // The attribute boxes the page holds in one state.
    std::span<const TFixedAttribute> FixedAttributes;
    QStringList Columns;          // of the result list; empty for the Find Files list's
    QString OpenLocationCaption;  // the list menu's item that shows a row in the file manager
    TFileDialogRequest SaveRequest;
    TFileDialogRequest OpenRequest;
};

class TFileSearchPage : public TWindowPage {
    Q_OBJECT
  public:
    ~TFileSearchPage() override;

    TResultListModel& Model() { return *m_model; }
    TResultActions& Actions() { return *m_actions; }
    TRequestPanels& Panels() { return *m_panels; }
    QTreeView* ResultList() const { return m_list; }
    TPageState State() const { return m_state; }

    // The first section, the keyboard in the file-name box.
    void PageShown() override;
    // The first Find / Stop button.
    QPushButton* SearchButton() const override;
    void SetSearchEnabled(bool enabled) override;
    // On the result list Enter opens the selected files, in the chooser of "Specify Locations" it
    // adds the typed folder; elsewhere it is the page's search.
    TEnterUse HandleEnter(QWidget* target) override;
    // The page's box in the window's heading.
    QWidget* HeadingOptions() const override;

    // A click on any of the three Find / Stop buttons.
    void FindClicked();
    // The list's right-click menu (built once, refreshed for each selection).
    QMenu* ListMenu() const { return m_listMenu; }
    // Points the chooser at a folder (the command line, a folder chosen in the browser); a missing
    // one is warned about unless `quiet`.
    void SetLocation(const QString& folder, bool quiet = false);
    // Fills the file-name box's drop-down from the history's run copy.
    void FillHistory(const QStringList& entries);
    // Reads a saved list into the result list (from "Previous Searches:" or the command line) and
    // marks the rows whose files are gone. False, after telling the user, when the file could not be
    // read: the list is left as it was.
    virtual bool OpenSavedList(const QString& path, bool fromPreviousSearches) = 0;

  protected:
    TFileSearchPage(const TFileSearchPageSetup& setup, Dialogs& dialogs, TFileOperations& files,
                    TSearchHistory& history, QWidget* parent);

    // Puts the panels beside `results`, which holds the list from BuildResultList.
    void Assemble(QWidget* results);
    QTreeView* BuildResultList();
    // The link that reopens a saved list, for the page to place.
    QLabel* PreviousSearchesLink() const { return m_previousSearches; }
    // The start-up state of the controls; back to idle after a search or a stop.
    void ResetToStartup();
    void ReturnToIdle();
    void SetState(TPageState state) { m_state = state; }
    // The Delete, Ctrl+X and Ctrl+C keys do on the selected rows what the menu's verbs do.
    void AddVerbShortcuts();
    // The page's box for the window's heading, hidden until the window shows it with the page.
    QCheckBox* MakeHeadingBox(const QString& caption, const char* name);
    void SetExportMissingVisible(bool visible);

    // What the pages do differently.
    virtual void StartRun(const TFindRequest& request) = 0;
    virtual void StopRun() = 0;
    virtual bool RunBusy() const = 0;
    virtual void PrepareSearch() {}
    // After a verb of the file actions menu, or after the cut watch removed rows.
    virtual void AfterFileAction(const QString& verb) { (void)verb; }
    virtual void AfterCutRowsDropped() {}

    Dialogs& m_dialogs;
    TFileOperations& m_files;
    TSearchHistory& m_history;
    std::unique_ptr<TResultListModel> m_model;
    std::unique_ptr<TResultActions> m_actions;
    TRequestPanels* m_panels = nullptr;

  private:
    void BuildListMenu();
    void ShowListMenu(const QPoint& pos);
    // Open, Open Containing Folder, Cut, Copy, Rename and Move to Trash on the rows the menu was
    // opened for.
    void MenuFileAction(QAction* chosen);
    void ApplyVerbToRows(const QString& verb, const std::vector<int>& rows);
    void OpenSelectedRows();
    void SaveSearch();
    void PreviousSearches();

    const TFileSearchPageSetup& m_setup;
    TPageState m_state = TPageState::Idle;
    QTreeView* m_list = nullptr;
    QLabel* m_previousSearches = nullptr;
    QMenu* m_listMenu = nullptr;
    QAction* m_open = nullptr;
    QAction* m_showContainingFolder = nullptr;
    QAction* m_cut = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_rename = nullptr;
    QAction* m_trash = nullptr;
    QAction* m_exportMissing = nullptr;
    std::vector<int> m_menuRows;  // the selection the menu was opened for
    QTimer* m_cutWatch = nullptr;
    QCheckBox* m_headingBox = nullptr;
};

}  // namespace corvid

#pragma once
// The Search Registry page: the search box and its options above, the registry searched (a Wine
// prefix, a Windows folder or a hive file) and the buttons that choose it, the result lists below, one
// tab for each hive and one for all five, with their Save buttons, Save All, Search and Cancel. The logic
// lives in registry/; this class binds it to the controls, which keep their form names as object names.

#include <array>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/registry_source.h"
#include "registry/hit_sort.h"
#include "registry/key_time.h"
#include "registry/page_state.h"
#include "ui/common/window_page.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QEvent;
class QTabWidget;
class QTimeEdit;
class QTreeView;

namespace corvid {

class Dialogs;
class TRegistryEditorOpener;
class TRegResultsModel;
class TElidedLabel;
class TRegSearchRun;

class TSearchRegistryPage : public TWindowPage {
    Q_OBJECT
  public:
    // `opener` opens a result's key in the Registry Editor; `loader` reads the registries searched (null:
    // the page reads its own).
    TSearchRegistryPage(Dialogs& dialogs, TRegistryEditorOpener& opener,
                        std::shared_ptr<TRegSourceLoader> loader = nullptr, QWidget* parent = nullptr);
    ~TSearchRegistryPage() override;

    TRegSearchRun& Run() { return *m_run; }
    TRegResultsModel& Model(int hive) { return *m_models[static_cast<std::size_t>(hive)]; }
    QTreeView* View(int hive) const { return m_views[static_cast<std::size_t>(hive)]; }
    const TRegPageState& State() const { return m_state; }
    QPushButton* SearchButton() const override { return m_search; }
    void SetSearchEnabled(bool enabled) override;
    void StopSearch() override;
    // The registry searched: the one chosen on the page (kept in the settings), else the Wine prefix
    // $WINEPREFIX, else ~/.wine.
    const TRegSource& Source() const { return m_source; }
    void SetSource(const TRegSource& source);
    // Searches the Wine prefix (empty: the default one).
    void SetPrefix(const QString& prefix) { SetSource({.Path = prefix.toStdString()}); }
    // The key path the add-bookmark dialog stores: the selected row's Key Name.
    QString BookmarkKey() const { return m_bookmarkKey; }
    // What the page times its searches by (tests set a clock of their own).
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    void SetClock(TClock clock) { m_now = std::move(clock); }
    // A search that took longer ends with the finish notice even while the window is in view.
    static constexpr std::chrono::seconds kLongSearch{10};

    // Search clicked.
    void SearchClicked();
    // The page is brought up: the active tab's Save button, the keyboard in the search box.
    void PageShown() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    // "Add to Bookmarks..." from a row's context menu: the add-bookmark dialog for the key.
    void bookmarkRequested(const QString& keyPath);

  private:
    QWidget* BuildSearchBox();
    QWidget* BuildResults(const TMonthNames& months);
    void ModeClicked();
    void PeriodBoxClicked();
    void ApplyOptionBoxes();
    void TabChanged(int tab);
    void ShowSaveButtons();
    void SetBusyLook(bool busy, bool boxEditable);
    void OnHits(int hive, const TRegHits& batch);
    void OnFinished(int hive, bool cancelled, const QString& error, const QString& lastVisited);
    void SortView(int hive, int column);
    void ShowRowMenu(QTreeView* view, const QPoint& pos);
    // Key Name takes the larger part of the room Time leaves, until the user sizes it.
    void FitKeyColumn(QTreeView* view);

    // Save and Save All: the views' lines as text, or, for a name ending in ".reg", their keys as a
    // registry file.
    void SaveResults(std::initializer_list<const TRegResultsModel*> views);
    void ChoosePrefix();
    void ChooseWindowsFolder();
    void ChooseHiveFile();
    // The error box of a source refused.
    void RefuseSource(const std::string& problem);
    int ActiveHive() const;

    Dialogs& m_dialogs;
    TRegistryEditorOpener& m_opener;
    std::shared_ptr<TRegSourceLoader> m_loader;
    TRegSource m_source;
    std::unique_ptr<TRegSearchRun> m_run;
    std::array<std::unique_ptr<TRegResultsModel>, kResultTabCount> m_models;
    std::array<QTreeView*, kResultTabCount> m_views{};
    std::array<QPushButton*, kResultTabCount> m_saveButtons{};
    TRegPageState m_state;
    TRegOptionBoxes m_boxes;
    TRegSortState m_sort;

    QString m_bookmarkKey;
    QString m_lastNotes;
    TClock m_now = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point m_started;
    std::vector<THive> m_searched;

    QLineEdit* m_text = nullptr;
    std::array<QRadioButton*, 3> m_modes{};
    QCheckBox* m_delimiter = nullptr;
    QCheckBox* m_wholeString = nullptr;
    QCheckBox* m_caseSensitive = nullptr;
    QCheckBox* m_period = nullptr;
    QGroupBox* m_periodGroup = nullptr;
    QDateEdit* m_fromDate = nullptr;
    QTimeEdit* m_fromTime = nullptr;
    QDateEdit* m_toDate = nullptr;
    QTimeEdit* m_toTime = nullptr;
    TElidedLabel* m_sourceLabel = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_saveAll = nullptr;
    QProgressBar* m_busy = nullptr;
    QTabWidget* m_tabs = nullptr;
    QMenu* m_rowMenu = nullptr;
    bool m_fittingColumns = false;
    bool m_keyColumnSized = false;  // by the user: kept from then on
};

}  // namespace corvid

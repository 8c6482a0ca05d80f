#pragma once
// The Search Registry page: the search box and its options above, the five hives' result lists
// below, one tab each, with their Save buttons, Save All, Search and Cancel. The logic lives in
// registry/; this class binds it to the controls, which keep their form names as object names.

#include <array>
#include <memory>

#include "registry/hit_sort.h"
#include "registry/key_time.h"
#include "registry/page_state.h"
#include "ui/common/window_page.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QTreeView;

namespace corvid {

class Dialogs;
class TRegistryEditorOpener;
class TRegResultsModel;
class TRegSearchRun;

class TSearchRegistryPage : public TWindowPage {
    Q_OBJECT
  public:
    // `opener` opens a result's key in the Registry Editor.
    TSearchRegistryPage(Dialogs& dialogs, TRegistryEditorOpener& opener, QWidget* parent = nullptr);
    ~TSearchRegistryPage() override;

    TRegSearchRun& Run() { return *m_run; }
    TRegResultsModel& Model(int hive) { return *m_models[static_cast<std::size_t>(hive)]; }
    QTreeView* View(int hive) const { return m_views[static_cast<std::size_t>(hive)]; }
    const TRegPageState& State() const { return m_state; }
    QPushButton* SearchButton() const override { return m_search; }
    void SetSearchEnabled(bool enabled) override;
    // The Wine prefix searched: the one chosen on the page, else $WINEPREFIX, else ~/.wine.
    QString Prefix() const;
    void SetPrefix(const QString& prefix);
    // The key path the add-bookmark dialog stores: the selected row's Key Name.
    QString BookmarkKey() const { return m_bookmarkKey; }

    // Search clicked.
    void SearchClicked();
    // The page is brought up: the active tab's Save button, the keyboard in the search box.
    void PageShown() override;

  signals:
    // A right-click on a selected row: the add-bookmark dialog for the key.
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

    void SaveLines(const std::vector<std::string>& lines);
    void ChoosePrefix();
    int ActiveHive() const;

    Dialogs& m_dialogs;
    TRegistryEditorOpener& m_opener;
    std::unique_ptr<TRegSearchRun> m_run;
    std::array<std::unique_ptr<TRegResultsModel>, 5> m_models;
    std::array<QTreeView*, 5> m_views{};
    std::array<QPushButton*, 5> m_saveButtons{};
    TRegPageState m_state;
    TRegOptionBoxes m_boxes;
    TRegSortState m_sort;

    QString m_bookmarkKey;
    QString m_lastNotes;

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
    QLabel* m_prefixLabel = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_saveAll = nullptr;
    QProgressBar* m_busy = nullptr;
    QTabWidget* m_tabs = nullptr;
};

}  // namespace corvid

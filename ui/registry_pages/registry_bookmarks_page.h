#pragma once
// The Registry Bookmarks page: the tree of categories and bookmarks with the description beside it,
// the key check below (a typed key, "Check if key exist", the five roots), and the warning. The
// logic lives in bookmarks/; this class binds it to the controls, which keep their form names as
// object names.

#include <QByteArray>
#include <memory>

#include "ui/common/window_page.h"

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTreeView;
class QTreeWidget;

namespace corvid {

class Dialogs;
class TAddBookmark;
class TBookmarkForms;
class TBookmarkTreeEditor;
class TKeyCheck;
class TKeyLookup;
class TRegistryEditorOpener;

class TRegistryBookmarksPage : public TWindowPage {
    Q_OBJECT
  public:
    // `dataFolder` ends in "/" and holds "fdata.dat" and the marker files; `markerContent` is what a
    // marker file is written with (only its presence counts).
    TRegistryBookmarksPage(Dialogs& dialogs, TBookmarkForms& forms, TKeyLookup& lookup,
                           TRegistryEditorOpener& opener, const QString& dataFolder,
                           const QByteArray& markerContent = {}, QWidget* parent = nullptr);
    ~TRegistryBookmarksPage() override;

    TBookmarkTreeEditor& Editor() { return *m_editor; }
    TKeyCheck& KeyCheck() { return *m_check; }
    QTreeView* Tree() const { return m_tree; }
    // The keyboard in the tree.
    void PageShown() override;
    // Reads the store again and shows it.
    void Reload();
    // The add-bookmark dialog for a key (a registry search result's, or one the check found).
    void AddBookmarkFor(const QString& keyPath);
    // "Check if key exist".
    void CheckKey();
    // The context menu's items on a node, as the menu does them.
    void MenuCommand(int node, const QString& command);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* BuildBookmarks();
    QWidget* BuildKeyCheck();
    QWidget* BuildWarning();
    void ShowMenu(const QPoint& pos);
    void ShowRootCaptions();

    Dialogs& m_dialogs;
    TBookmarkForms& m_forms;
    TRegistryEditorOpener& m_opener;
    std::unique_ptr<TBookmarkTreeEditor> m_editor;
    std::unique_ptr<TKeyCheck> m_check;
    std::unique_ptr<TAddBookmark> m_add;

    QWidget* m_bookmarksPanel = nullptr;
    QTreeView* m_tree = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QMenu* m_menu = nullptr;
    QLineEdit* m_typedKey = nullptr;
    QTreeWidget* m_roots = nullptr;
};

}  // namespace corvid

#pragma once
// What the Registry Bookmarks page does with its tree, without the widgets: clicks show a bookmark's
// description and remember its key, a double-click opens the key in the Registry Editor, and the
// context menu cuts, pastes, renames and deletes. Every change is written to the store at once and
// the tree is rebuilt from the file, so tree, rows and file agree after each edit.
//
// The window calls the handlers with node positions (TBookmarkModel::Position), mirrors the signals
// into the view (select a node, expand all, show the description) and starts the view's in-place
// editor when StartRename allows it; the model hands the edit's end back here.

#include <QObject>
#include <QString>
#include <QStringList>

#include "bookmarks/bookmark_model.h"
#include "bookmarks/bookmark_store.h"
#include "bookmarks/key_lookup.h"

namespace corvid {

class Dialogs;

// The marks of a rename that has not reached the file yet.
inline const QString kRenamingBookmark = QStringLiteral("child");
inline const QString kRenamingCategory = QStringLiteral("parent");

struct TPendingRename {
    QString Mark;         // empty, kRenamingBookmark or kRenamingCategory
    int Node = -1;        // the renamed node while the tree has not been rebuilt since; else -1
    QByteArray Category;  // the bookmark's category, or the category's old name
    QString OldTitle;     // the caption before the rename
    QByteArray OldLine;   // a bookmark's stored line
    QString NewCaption;   // what the node shows after the edit; the old caption until then
};

struct TPendingCut {
    bool Pending = false;
    int Node = -1;
    QByteArray Line;  // the cut bookmark's stored line
};

class TBookmarkTreeEditor : public QObject {
    Q_OBJECT
  public:
    // `dataFolder` ends in "/"; the store is its "fdata.dat".
    TBookmarkTreeEditor(const QString& dataFolder, Dialogs& dialogs, TOpenKeyInEditor openKey,
                        QObject* parent = nullptr);

    TBookmarkModel& Model() { return m_model; }
    const TBookmarkTree& Tree() const { return m_model.Tree(); }
    TBookmarkStore& Store() { return m_store; }

    // Rebuilds the tree from the file (an absent file gives an empty tree). A file that cannot be
    // read is reported and the tree keeps what it showed.
    bool Load();

    // Click on a node (-1: none selected): commits a pending rename, then shows the node's
    // description and remembers its key.
    void Click(int node);
    // Opens the key remembered by the last click, if any.
    void DoubleClick();
    // A key released in the tree: Return or Enter commits a pending rename.
    void KeyReleased(int qtKey);
    // A right-click: on a node (selected then) the menu opens; elsewhere (-1) there is none. The four
    // items of the menu are always enabled; what each does on each kind of node is its own rule.
    bool ContextMenuRequested(int node);
    // The menu is opening: the working copy is loaded from the file.
    void MenuOpening();

    void Cut(int node);
    void Paste(int node);
    // Starts a rename of the node: true when the window is to open the in-place editor on it.
    bool StartRename(int node);
    // The in-place edit ended with `caption` typed; returns the caption the node keeps. The new
    // name reaches the file at the next click or Enter in the tree.
    QString EditEnded(int node, const QString& caption);
    // The in-place edit was cancelled: nothing was renamed and nothing is left to commit.
    void EditCancelled();
    // Asks whether to delete the node, saying what goes with it (a category's bookmarks; the category
    // that its last bookmark leaves empty, which the store cannot keep): true for Yes.
    bool ConfirmDelete(int node);
    void Delete(int node);

    QString SelectedKey() const { return m_selectedKey; }
    QString OldCaption() const { return m_oldCaption; }
    QStringList Description() const { return m_description; }
    const TPendingRename& PendingRename() const { return m_pendingRename; }
    const TPendingCut& PendingCut() const { return m_pendingCut; }
    const TStoreLines& StoreLines() const { return m_storeLines; }
    bool IsEditable() const { return m_model.EditableNode() >= 0; }

  signals:
    void DescriptionChanged(const QStringList& lines);
    // The window makes this node the selected one.
    void NodeSelected(int node);
    void ExpandAll();

  private:
    bool Reload(bool report);
    bool CommitPendingRename();
    // The working copy as the file holds it now, so an edit never undoes a change made to the file
    // since the menu opened.
    bool RefreshStoreLines();
    // After every edit, successful or not: the tree shows the file again, expanded, the first node
    // selected and the memo empty.
    void FinishEdit();
    void ShowDescription(int node);
    // The caption the file gives the node.
    QString StoredCaption(int node) const;

    Dialogs& m_dialogs;
    TOpenKeyInEditor m_openKey;
    TBookmarkStore m_store;
    TBookmarkModel m_model;

    QString m_selectedKey;
    QString m_oldCaption;
    QStringList m_description;
    TPendingRename m_pendingRename;
    TPendingCut m_pendingCut;
    TStoreLines m_storeLines;
};

}  // namespace corvid

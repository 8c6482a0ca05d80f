/*
 * Turns clicks and menu commands on the bookmark tree into changes of the store file, then
 * rebuilds the tree from that file. Paste, Delete and a committed rename share one path:
 * RefreshStoreLines rereads the file, m_store changes it, and FinishEdit reloads the tree and
 * clears the selection. Cut and rename span several calls, so m_pendingCut and m_pendingRename
 * keep the stored line or category name, which outlasts a rebuild as a node position does not. A
 * rename runs from StartRename through EditEnded to the Click or KeyReleased that commits it.
 */
#include "bookmarks/bookmark_tree_editor.h"

#include <utility>

#include "platform/desktop/dialogs.h"

namespace corvid {

namespace {

const QString kCannotMoveCategory = QStringLiteral("Item \"Category\" can not be moved .");
const QString kCannotPasteHere = QStringLiteral("Can not Paste Here .");
const QString kSameCategory = QStringLiteral("Can not Paste in the Same Category.");
const QString kEnterTitle = QStringLiteral("Please enter a title for this item.");
const QString kNoHashInTitle = QStringLiteral("Item title can not contain  \"#\" character.");

// A renamed field as bytes: an unchanged name keeps the file's own bytes (which may not be UTF-8).
QByteArray RenamedField(const QByteArray& old, const QString& caption) {
    // A lone byte E9 decodes to U+FFFD; if the caption still reads U+FFFD the two compare equal
    // and the byte E9 is returned, not an encoding of the replacement character.
    return QString::fromUtf8(old) == caption ? old : StoreField(caption);
}

}  // namespace

TBookmarkTreeEditor::TBookmarkTreeEditor(const QString& dataFolder, Dialogs& dialogs,
                                         TOpenKeyInEditor openKey, QObject* parent)
    : QObject(parent), m_dialogs(dialogs), m_openKey(std::move(openKey)), m_store(dataFolder, dialogs) {
    // The captured this stays valid for the callback, because the model is a member of this
    // object.
    m_model.EditEnded = [this](int node, const QString& caption) { return EditEnded(node, caption); };
}

bool TBookmarkTreeEditor::Load() {
    return Reload(true);
}

bool TBookmarkTreeEditor::Reload(bool report) {
    std::optional<TStoreLines> lines = m_store.Read(report);
    // Nothing has been touched yet, so after a failed read the old tree and the pending node
    // positions still match each other.
    if (!lines) return false;
    m_model.SetTree(TBookmarkTree(*lines));
    // Positions now name other nodes; a pending rename still commits from what it recorded.
    m_pendingRename.Node = -1;
    // Only the position is dropped: the cut stays pending, since Paste works from its Line.
    m_pendingCut.Node = -1;
    return true;
}

QString TBookmarkTreeEditor::StoredCaption(int node) const {
    const TTreeRow& row = Tree().Row(node);
    return row.IsCategory ? QString::fromUtf8(row.Text) : RowTitle(row.Text);
}

void TBookmarkTreeEditor::Click(int node) {
    if (!Tree().IsValid(node)) return;
    m_oldCaption = Tree().Row(node).Caption;
    if (!m_store.Exists()) return;
    // A commit rebuilds the tree, so the clicked position may now name another node; node 0, which
    // FinishEdit has just selected, is described instead. An empty tree has no node 0 to describe.
    if (CommitPendingRename()) {
        if (Tree().IsEmpty()) return;
        node = 0;
    }
    ShowDescription(node);
}

void TBookmarkTreeEditor::ShowDescription(int node) {
    // DoubleClick opens this stored key and takes no node of its own, so it depends on a Click
    // having come first.
    m_selectedKey = Tree().KeyPath(node);
    m_description = Tree().Description(node);
    emit DescriptionChanged(m_description);
}

void TBookmarkTreeEditor::DoubleClick() {
    if (!m_selectedKey.isEmpty() && m_openKey) m_openKey(m_selectedKey);
}

void TBookmarkTreeEditor::KeyReleased(int qtKey) {
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) CommitPendingRename();
}

bool TBookmarkTreeEditor::ContextMenuRequested(int node) {
    if (!Tree().IsValid(node)) return false;
    emit NodeSelected(node);
    return true;
}

// Paste, Delete and a rename's commit reread the file themselves, so the empty copy left by a
// failed read here is never what they write back.
void TBookmarkTreeEditor::MenuOpening() {
    // Quietly: an unreadable store is reported when an edit needs it.
    m_storeLines = m_store.Read(false).value_or(TStoreLines());
}

bool TBookmarkTreeEditor::RefreshStoreLines() {
    std::optional<TStoreLines> lines = m_store.Read();
    if (!lines) return false;
    m_storeLines = std::move(*lines);
    return true;
}

// The reload comes before the signals, so that NodeSelected(0) refers to the new tree. With the
// key cleared, a double-click opens nothing until the next Click.
void TBookmarkTreeEditor::FinishEdit() {
    m_storeLines.clear();
    // Quietly: a store that cannot be read was reported by the edit already.
    Reload(false);
    m_selectedKey.clear();
    m_description.clear();
    emit DescriptionChanged(m_description);
    if (!Tree().IsEmpty()) emit NodeSelected(0);
    emit ExpandAll();
}

void TBookmarkTreeEditor::Cut(int node) {
    if (!Tree().IsValid(node)) return;
    const TTreeRow& row = Tree().Row(node);
    if (row.IsCategory) {
        m_dialogs.Inform(kCannotMoveCategory);
        return;
    }
    // The file stays as it is until Paste. A second cut replaces the first, while a refused one
    // leaves the earlier cut pending.
    m_pendingCut = {.Pending = true, .Node = node, .Line = row.Line};
}

void TBookmarkTreeEditor::Paste(int node) {
    if (!Tree().IsValid(node) || !m_pendingCut.Pending) return;
    const TTreeRow& row = Tree().Row(node);
    if (!row.IsCategory) {
        m_dialogs.Inform(kCannotPasteHere);
        return;
    }
    // The category as the tree shows it: its other letter-case forms are the same category.
    if (CategoryKey(row.Text) == CategoryKey(LineCategory(m_pendingCut.Line))) {
        m_dialogs.Inform(kSameCategory);
        return;
    }
    // Only the category field changes: a line of category A with the remainder R, pasted on B,
    // becomes B, the separator and R.
    const QByteArray newLine = row.Text + kFieldSeparator + LineAfterCategory(m_pendingCut.Line);
    // The cut is forgotten only when both the read and the replacement succeed; otherwise it stays
    // pending for another Paste. The tree is rebuilt in either case.
    if (RefreshStoreLines() && m_store.ReplaceLine(m_storeLines, m_pendingCut.Line, newLine))
        m_pendingCut = {};
    FinishEdit();
}

bool TBookmarkTreeEditor::StartRename(int node) {
    if (!Tree().IsValid(node)) return false;
    // A rename started before and never committed is dropped; its node shows the file's name again.
    if (m_pendingRename.Node >= 0 && m_pendingRename.Node != node)
        m_model.SetCaption(m_pendingRename.Node, StoredCaption(m_pendingRename.Node));
    const TTreeRow& row = Tree().Row(node);
    // EditEnded falls back to this caption when the typed one is refused.
    m_oldCaption = row.Caption;
    if (row.IsCategory)
        m_pendingRename = {.Mark = kRenamingCategory,
                           .Node = node,
                           .Category = row.Text,
                           .OldTitle = row.Caption,
                           .OldLine = {},
                           .NewCaption = row.Caption};
    else
        m_pendingRename = {.Mark = kRenamingBookmark,
                           .Node = node,
                           .Category = LineCategory(row.Line),
                           .OldTitle = row.Caption,
                           .OldLine = row.Line,
                           .NewCaption = row.Caption};
    // One node at a time is editable; EditEnded and EditCancelled set this back to -1.
    m_model.SetEditableNode(node);
    return true;
}

QString TBookmarkTreeEditor::EditEnded(int node, const QString& caption) {
    m_model.SetEditableNode(-1);
    QString kept = caption;
    if (caption.isEmpty()) {
        m_dialogs.Inform(kEnterTitle);
        kept = m_oldCaption;
    } else if (caption.contains(QLatin1Char(kFieldSeparator))) {
        m_dialogs.Inform(kNoHashInTitle);
        kept = m_oldCaption;
    }
    // After a rebuild the recorded node is -1 and matches no edited node, so a late edit cannot
    // change the name waiting to be committed.
    if (!m_pendingRename.Mark.isEmpty() && m_pendingRename.Node == node) m_pendingRename.NewCaption = kept;
    return kept;
}

void TBookmarkTreeEditor::EditCancelled() {
    m_model.SetEditableNode(-1);
    // With -1 the tree has been rebuilt since the rename began and already shows the file's names.
    if (m_pendingRename.Node >= 0)
        m_model.SetCaption(m_pendingRename.Node, StoredCaption(m_pendingRename.Node));
    m_pendingRename = {};
}

bool TBookmarkTreeEditor::CommitPendingRename() {
    if (m_pendingRename.Mark.isEmpty() || !m_store.Exists()) return false;
    // The record is emptied before any work, so a handler that calls Click during FinishEdit's
    // signals finds nothing to commit. If the reread fails, the rename is dropped, not retried.
    const TPendingRename rename = std::exchange(m_pendingRename, TPendingRename());
    if (RefreshStoreLines()) {
        if (rename.Mark == kRenamingBookmark) {
            const QByteArray title = RenamedField(LineTitle(rename.OldLine), rename.NewCaption);
            const QByteArray newLine = LineWithTitle(rename.OldLine, title);
            // An unchanged name leaves the file as it is.
            if (newLine != rename.OldLine) m_store.ReplaceLine(m_storeLines, rename.OldLine, newLine);
        } else {
            // The category's old bytes, not its caption, are the name handed to the store for the
            // search.
            const QByteArray name = RenamedField(rename.Category, rename.NewCaption);
            if (name != rename.Category) m_store.RenameCategory(m_storeLines, rename.Category, name);
        }
    }
    FinishEdit();
    return true;
}

bool TBookmarkTreeEditor::ConfirmDelete(int node) {
    if (!Tree().IsValid(node)) return false;
    const TTreeRow& row = Tree().Row(node);
    // For a bookmark the count covers its whole category, itself included, so 1 means that it is
    // the last one there.
    const int count = Tree().BookmarkCount(row.Category);
    QString text;
    if (row.IsCategory) {
        text = count == 1 ? QStringLiteral("Delete the category \"%1\" and its bookmark?").arg(row.Caption)
                          : QStringLiteral("Delete the category \"%1\" and its %2 bookmarks?")
                                .arg(row.Caption)
                                .arg(count);
    } else {
        text = QStringLiteral("Delete the bookmark \"%1\"?").arg(row.Caption);
        // A category is stored only through its bookmarks: with the last one it goes too.
        if (count == 1)
            text += QStringLiteral(" It is the last one in \"%1\", so the category goes with it.")
                        .arg(Tree().Row(Tree().ParentPosition(node)).Caption);
    }
    return m_dialogs.Ask(QStringLiteral("Corvid Seek"), text, TMessageIcon::Question);
}

// Does not ask first; the question is left to ConfirmDelete. The store is given the row's category
// name or stored line, not its position, because the reread file may have changed since the tree
// was built.
void TBookmarkTreeEditor::Delete(int node) {
    if (!Tree().IsValid(node)) return;
    const TTreeRow row = Tree().Row(node);
    if (RefreshStoreLines()) {
        if (row.IsCategory)
            m_store.RemoveCategory(m_storeLines, row.Text);
        else
            m_store.RemoveLine(m_storeLines, row.Line);
    }
    FinishEdit();
}

}  // namespace corvid

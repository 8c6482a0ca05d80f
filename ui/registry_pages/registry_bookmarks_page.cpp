/*
 * Joins the bookmark tree, the key check and the add dialog into one page. The work is done by
 * three helpers: TBookmarkTreeEditor holds the tree's model, TKeyCheck judges typed keys and the
 * root rows, and TAddBookmark adds through the editor. The page turns clicks, keys and menu
 * choices into calls on them, and their signals and results back into selection, description text,
 * focus or a further dialog. The helpers must exist before the panels are built, and the panels
 * before the editor's signals are connected and the bookmarks loaded.
 */
#include "ui/registry_pages/registry_bookmarks_page.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "bookmarks/add_bookmark.h"
#include "bookmarks/bookmark_forms.h"
#include "bookmarks/bookmark_tree_editor.h"
#include "bookmarks/key_check.h"
#include "ui/common/object_names.h"
#include "ui/registry_pages/registry_editor_opener.h"

namespace corvid {
namespace {

const QString kWarningText = QStringLiteral(
    "Please, do not make any changes in the Registry database if you are not sure what you are "
    "doing.Incorrectly "
    "modifying the registry can damage your system !!!");

// A panel's caption line, as the page's panels carry one.
QLabel* PanelCaption(const QString& text) {
    auto* caption = new QLabel(text);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    return caption;
}

}  // namespace

TRegistryBookmarksPage::TRegistryBookmarksPage(Dialogs& dialogs, TBookmarkForms& forms, TKeyLookup& lookup,
                                               TRegistryEditorOpener& opener, const QString& dataFolder,
                                               const QByteArray& markerContent, QWidget* parent)
    : TWindowPage(parent), m_dialogs(dialogs), m_forms(forms), m_opener(opener) {
    setObjectName(QLatin1String(names::kBookmarksPage));
    // The editor and the key check both get this same way to open a key, so m_opener is the one
    // place it goes through.
    auto openKey = [this](const QString& key) { m_opener.Open(key); };
    // The editor comes first: TAddBookmark takes a reference to it, and BuildBookmarks() hands its
    // model to the tree.
    m_editor = std::make_unique<TBookmarkTreeEditor>(dataFolder, dialogs, openKey);
    m_check = std::make_unique<TKeyCheck>(dataFolder, lookup, forms, dialogs, openKey, markerContent);
    m_add = std::make_unique<TAddBookmark>(*m_editor, dialogs);
    m_forms.OpenCheckedKey = [this] { m_check->OpenCheckedKey(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(BuildBookmarks(), 1);
    layout->addWidget(BuildKeyCheck());
    layout->addWidget(BuildWarning());

    connect(m_editor.get(), &TBookmarkTreeEditor::DescriptionChanged, this,
            [this](const QStringList& lines) { m_description->setPlainText(lines.join(QLatin1Char('\n'))); });
    // If the tree has the focus, this change also reaches the currentChanged handler and so
    // Click(). Setting an index that is already current emits nothing, so the exchange does not go
    // on.
    connect(m_editor.get(), &TBookmarkTreeEditor::NodeSelected, this,
            [this](int node) { m_tree->setCurrentIndex(m_editor->Model().Index(node)); });
    connect(m_editor.get(), &TBookmarkTreeEditor::ExpandAll, m_tree, &QTreeView::expandAll);
    // Loaded last, so that signals the editor sends while loading already find their widgets and
    // connections.
    Reload();
}

TRegistryBookmarksPage::~TRegistryBookmarksPage() {
    // The forms outlive the page: their link to the key check goes with it.
    m_forms.OpenCheckedKey = nullptr;
}

// The focus does more than receive keys: the currentChanged handler passes a move on to the editor
// only while the tree has it.
void TRegistryBookmarksPage::PageShown() {
    m_tree->setFocus();
}

QWidget* TRegistryBookmarksPage::BuildBookmarks() {
    m_bookmarksPanel = new QWidget;
    m_bookmarksPanel->setObjectName(QLatin1String(names::kBookmarksPanel));
    // Lets eventFilter() see mouse presses on the panel's bare surface.
    m_bookmarksPanel->installEventFilter(this);
    auto* v = new QVBoxLayout(m_bookmarksPanel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(PanelCaption(QStringLiteral("     Bookmarks")));

    auto* split = new QSplitter;
    m_tree = new QTreeView;
    m_tree->setObjectName(QLatin1String(names::kBookmarkTree));
    // The model must be set before selectionModel() is asked for below, because setModel() gives
    // the view a new selection model and a connection to the old one would stay silent.
    m_tree->setModel(&m_editor->Model());
    m_tree->setHeaderHidden(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    // The in-place editor opens only when Rename asks for it.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->installEventFilter(this);
    connect(m_tree, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { m_editor->Click(m_editor->Model().Position(index)); });
    connect(m_tree, &QTreeView::doubleClicked, this, [this] { m_editor->DoubleClick(); });
    // The keyboard moves the selection as a click does.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Without the focus test, selections made by the program while the user is
                // elsewhere would count as clicks. A mouse press on another row changes the
                // current index as well, so one click can reach Click() twice: from here and from
                // clicked.
                if (current.isValid() && m_tree->hasFocus())
                    m_editor->Click(m_editor->Model().Position(current));
            });
    connect(m_tree, &QTreeView::customContextMenuRequested, this, &TRegistryBookmarksPage::ShowMenu);
    // Escape in the name editor: the rename is dropped, and nothing is left to reach the file.
    connect(m_tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // Enter closes the editor with another hint, so a confirmed name does not pass
                // through here.
                if (hint == QAbstractItemDelegate::RevertModelCache) m_editor->EditCancelled();
            });
    split->addWidget(m_tree);

    m_description = new QPlainTextEdit;
    m_description->setObjectName(QLatin1String(names::kBookmarkDescription));
    m_description->setReadOnly(true);
    QPalette navy = m_description->palette();
    navy.setColor(QPalette::Base, QColor(0, 0, 128));
    navy.setColor(QPalette::Text, Qt::white);
    m_description->setPalette(navy);
    QFont bold = m_description->font();
    bold.setBold(true);
    m_description->setFont(bold);
    split->addWidget(m_description);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QLatin1String(names::kBookmarkMenu));
    // MenuCommand() tells the entries apart by object name, not by caption. A caption can be
    // changed freely, but a new entry also needs a branch there.
    const std::pair<const char*, const char*> items[] = {{names::kCutBookmark, "Cut"},
                                                         {names::kPasteBookmark, "Paste"},
                                                         {names::kRenameBookmark, "Rename"},
                                                         {names::kDeleteBookmark, "Delete"}};
    for (const auto& [name, caption] : items) {
        QAction* action = m_menu->addAction(QLatin1String(caption));
        action->setObjectName(QLatin1String(name));
    }
    return m_bookmarksPanel;
}

QWidget* TRegistryBookmarksPage::BuildKeyCheck() {
    auto* panel = new QWidget;
    panel->setObjectName(QLatin1String(names::kKeyCheckPanel));
    auto* grid = new QVBoxLayout(panel);
    grid->setContentsMargins(0, 4, 0, 0);
    auto* row = new QHBoxLayout;
    m_typedKey = new QLineEdit;
    m_typedKey->setObjectName(QLatin1String(names::kTypedKey));
    m_typedKey->setPlaceholderText(QStringLiteral("HKEY_CURRENT_USER\\Software\\Wine"));
    m_typedKey->installEventFilter(this);
    connect(m_typedKey, &QLineEdit::returnPressed, this, &TRegistryBookmarksPage::CheckKey);
    auto* check = new QPushButton(QStringLiteral("Check if key exist"));
    check->setObjectName(QLatin1String(names::kCheckKey));
    connect(check, &QPushButton::clicked, this, &TRegistryBookmarksPage::CheckKey);
    row->addWidget(m_typedKey, 1);
    row->addWidget(check);
    grid->addLayout(row);

    m_roots = new QTreeWidget;
    m_roots->setObjectName(QLatin1String(names::kRegistryRoots));
    m_roots->setHeaderHidden(true);
    m_roots->setRootIsDecorated(false);
    m_roots->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The order of the rows matters: a double-click passes on the row number, so row 0 must stay
    // the first root of kRegistryRoots.
    for (const TRegistryRootName& root : kRegistryRoots)
        new QTreeWidgetItem(m_roots, {QLatin1String(root.Name)});
    // Five rows, no more room than they need.
    m_roots->setFixedHeight(m_roots->sizeHintForRow(0) * 5 + 2 * m_roots->frameWidth() + 4);
    connect(m_roots, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The row number is used, not the text, because ShowRootCaptions() may have replaced the
        // caption. No key back means there is nothing to add, and no dialog opens.
        if (std::optional<QString> key = m_check->KeyToBookmark(m_roots->indexOfTopLevelItem(item)))
            AddBookmarkFor(*key);
    });
    grid->addWidget(m_roots);
    return panel;
}

QWidget* TRegistryBookmarksPage::BuildWarning() {
    auto* panel = new QWidget;
    panel->setObjectName(QLatin1String(names::kWarningPanel));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 4, 0, 0);
    v->addWidget(PanelCaption(QStringLiteral("     Warning !!!")));
    auto* text = new QLabel(kWarningText);
    text->setWordWrap(true);
    v->addWidget(text);
    return panel;
}

// The description is cleared after the load, so text that a signal put there during Load() goes as
// well.
void TRegistryBookmarksPage::Reload() {
    m_editor->Load();
    m_description->clear();
}

// The node is fixed before the menu opens, so the command applies to the row that was
// right-clicked even if the selection differs. The editor may refuse the menu for a node. The
// position is relative to the viewport, hence the mapping through it for the screen position.
void TRegistryBookmarksPage::ShowMenu(const QPoint& pos) {
    const int node = m_editor->Model().Position(m_tree->indexAt(pos));
    if (!m_editor->ContextMenuRequested(node)) return;
    m_editor->MenuOpening();
    QAction* chosen = m_menu->exec(m_tree->viewport()->mapToGlobal(pos));
    // Closing the menu without a choice gives null, and nothing is done.
    if (chosen) MenuCommand(node, chosen->objectName());
}

void TRegistryBookmarksPage::MenuCommand(int node, const QString& command) {
    if (command == QLatin1String(names::kCutBookmark)) {
        m_editor->Cut(node);
    } else if (command == QLatin1String(names::kPasteBookmark)) {
        m_editor->Paste(node);
    } else if (command == QLatin1String(names::kRenameBookmark)) {
        // The editor has the first word: if it refuses the rename, no name field opens. The edit
        // triggers are set just around edit(), which returns at once with the field open. Putting
        // them back does not close it, and keeps keys and double-clicks from starting a rename
        // later.
        if (m_editor->StartRename(node)) {
            m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
            m_tree->edit(m_editor->Model().Index(node));
            m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        }
    } else if (command == QLatin1String(names::kDeleteBookmark)) {
        m_editor->Delete(node);
    }
}

// Runs for both Enter in the field and the button. The root captions are refreshed whatever the
// result, and before the follow-up, so they are up to date when the add dialog opens. Follow-ups
// other than these two leave the page as it is.
void TRegistryBookmarksPage::CheckKey() {
    const TKeyCheckResult result = m_check->Check(m_typedKey->text());
    ShowRootCaptions();
    if (result.FollowUp == TKeyCheckFollowUp::FocusKeyEdit) m_typedKey->setFocus();
    if (result.FollowUp == TKeyCheckFollowUp::AddBookmark) AddBookmarkFor(result.BookmarkKey);
}

void TRegistryBookmarksPage::ShowRootCaptions() {
    const QStringList& captions = m_check->RootCaptions();
    // Stops at the shorter of the two lists: with five rows and three captions, rows 0 to 2 change
    // and the others keep their text.
    for (int i = 0; i < m_roots->topLevelItemCount() && i < captions.size(); ++i)
        m_roots->topLevelItem(i)->setText(0, captions[i]);
}

// The key must be set first, because the dialog copies it into a label while it is being built.
// ShowAddBookmark() returns only when the dialog has closed; the tree is then expanded whether or
// not a bookmark was added, so a new one is not hidden in a closed branch.
void TRegistryBookmarksPage::AddBookmarkFor(const QString& keyPath) {
    m_add->BookmarkKey = keyPath;
    m_forms.ShowAddBookmark(*m_add);
    m_tree->expandAll();
}

// Sees the events of the three widgets that installed this page as their filter. Returning true
// swallows an event; otherwise the widget still handles it itself.
bool TRegistryBookmarksPage::eventFilter(QObject* watched, QEvent* event) {
    // Taken on release, when the tree has already dealt with the key press. The event is passed on
    // afterwards.
    if (watched == m_tree && event->type() == QEvent::KeyRelease)
        m_editor->KeyReleased(static_cast<QKeyEvent*>(event)->key());
    // A double-click on the typed key opens it as typed.
    if (watched == m_typedKey && event->type() == QEvent::MouseButtonDblClick) {
        m_check->OpenTypedKey(m_typedKey->text());
        // Swallowed, as the line edit would otherwise select the word under the pointer.
        return true;
    }
    // A click on the bookmarks panel itself (not on the tree or the description) fills the screen.
    if (watched == m_bookmarksPanel && event->type() == QEvent::MouseButtonPress) window()->showMaximized();
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvid

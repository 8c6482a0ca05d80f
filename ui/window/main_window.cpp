/*
 * Builds the main window: a top bar of buttons, a framed stack with five pages, and a status line.
 * One page table ties it together: a page's index there is also its index in the stack and the
 * number that ShowPage, SetStatus and OneSearchAtATime work with. Pages talk to the window through
 * signals, and the window answers by switching pages, storing status text per page and letting one
 * search run at a time. An event filter on the whole application handles Escape and Enter. Start
 * arguments are first stored as pending work and carried out once the window is visible.
 */
#include "ui/window/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/desktop/dialogs.h"
#include "platform/desktop/program_settings.h"
#include "results/result_actions.h"
#include "shell/help_pages.h"
#include "shell/search_history.h"
#include "shell/start_argument.h"
#include "shell/uninstall.h"
#include "ui/common/location_picker.h"
#include "ui/common/object_names.h"
#include "ui/common/program_icon.h"
#include "ui/file_pages/find_duplicates_page.h"
#include "ui/file_pages/find_files_page.h"
#include "ui/registry_pages/registry_bookmarks_page.h"
#include "ui/registry_pages/search_registry_page.h"
#include "ui/window/about_box.h"
#include "ui/window/help_page.h"
#include "ui/window/notification_area.h"

namespace corvid {

// The order of the steps matters. The pages must exist before the table, the table before the bar
// and the frame, which fill in its buttons and heading labels, and all of these, with the status
// label, before the pages are connected and the first one is shown. The notices pointer may be
// null, which turns off hiding to the notification area.
TMainForm::TMainForm(const TWindowServices& services, QWidget* parent)
    : QMainWindow(parent),
      m_dialogs(services.UserDialogs),
      m_notices(services.Notices),
      m_dataFolder(services.DataFolder) {
    setObjectName(QLatin1String(names::kMainForm));
    setWindowTitle(QStringLiteral("Corvid Seek"));
    setMinimumSize(788, 500);

    m_findPage = new TFindFilesPage(services.UserDialogs, services.Files, services.History, services.Index);
    m_dupPage = new TFindDuplicatesPage(services.UserDialogs, services.Files, services.History);
    m_regPage = new TSearchRegistryPage(services.UserDialogs, services.Opener, services.Registries);
    m_bookmarksPage =
        new TRegistryBookmarksPage(services.UserDialogs, services.BookmarkForms, services.KeyLookup,
                                   services.Opener, m_dataFolder, EmbeddedHelpPage(7));
    m_helpPage = new THelpPage(m_dataFolder);
    // The row order fixes the order of the buttons and the stack index of each page. Button and
    // HeadingLabel stay unset here; BuildTopBar and BuildFrame fill them in.
    m_pageTable = {
        {.Page = m_findPage,
         .ButtonName = names::kFindFilesButton,
         .Caption = QStringLiteral("        Find Files"),
         .HeadingName = names::kFindFilesHeading,
         .Heading = QStringLiteral("Find Files")},
        {.Page = m_dupPage,
         .ButtonName = names::kFindDuplicatesButton,
         .Caption = QStringLiteral("Find Duplicate Files"),
         .HeadingName = names::kFindDuplicatesHeading,
         .Heading = QStringLiteral("Find Duplicate Files")},
        {.Page = m_regPage,
         .ButtonName = names::kSearchRegistryButton,
         .Caption = QStringLiteral("  Search Registry"),
         .HeadingName = names::kSearchRegistryHeading,
         .Heading = QStringLiteral("Registry Search")},
        {.Page = m_bookmarksPage,
         .ButtonName = names::kBookmarksButton,
         .Caption = QStringLiteral("  Registry Bookmarks"),
         .HeadingName = names::kBookmarksHeading,
         .Heading = QStringLiteral("Registry Bookmarks")},
        {.Page = m_helpPage,
         .ButtonName = names::kHelpButton,
         .Caption = QStringLiteral("     Help"),
         .HeadingName = names::kHelpHeading,
         .Heading = QStringLiteral("Help")},
    };

    // Built in the order of the keyboard's Tab: the top bar, the heading's boxes, the pages.
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 0);
    v->setSpacing(4);
    v->addWidget(BuildTopBar());
    v->addWidget(BuildFrame(), 1);
    setCentralWidget(central);
    m_status = new QLabel;
    m_status->setObjectName(QLatin1String(names::kStatusLine));
    statusBar()->addWidget(m_status, 1);

    // Needs the buttons made by BuildTopBar. The status label has to exist as well, because a
    // connected page may report text from here on.
    for (std::size_t i = 0; i < m_pageTable.size(); ++i) ConnectPage(i);
    connect(m_helpPage, &THelpPage::uninstallRequested, this, &TMainForm::Uninstall);
    // A right-click on a registry search result bookmarks its key.
    connect(m_regPage, &TSearchRegistryPage::bookmarkRequested, m_bookmarksPage,
            &TRegistryBookmarksPage::AddBookmarkFor);
    // Both pages share the history: a name searched on one is offered on both at once.
    for (TFileSearchPage* page :
         {static_cast<TFileSearchPage*>(m_findPage), static_cast<TFileSearchPage*>(m_dupPage)}) {
        page->FillHistory(services.History.Entries());
        // The page that searched is refilled along with the other one, so both drop-downs hold the
        // same entries.
        connect(page, &TFileSearchPage::historyChanged, this, [this](const QStringList& entries) {
            m_findPage->FillHistory(entries);
            m_dupPage->FillHistory(entries);
        });
    }
    // A file trashed or renamed in one list is followed in the other.
    m_dupPage->Actions().OtherLists.push_back(&m_findPage->Model());
    m_findPage->Actions().OtherLists.push_back(&m_dupPage->Model());
    setWindowIcon(ProgramIcon());
    ShowPage(0);
    AddWindowKeys();
    RestoreGeometry();
    // Installed on the application, so eventFilter sees the events of other windows and dialogs
    // too and has to check which window a widget belongs to.
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm() = default;

// Makes one button per table row and stores it in the row, where ConnectPage later finds it. About
// opens a window of its own and has no row.
QWidget* TMainForm::BuildTopBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QLatin1String(names::kTopBar));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    for (TPageEntry& entry : m_pageTable) {
        entry.Button = new QPushButton(entry.Caption);
        entry.Button->setObjectName(QLatin1String(entry.ButtonName));
        layout->addWidget(entry.Button);
    }
    auto* aboutButton = new QPushButton(QStringLiteral("    About"));
    aboutButton->setObjectName(QLatin1String(names::kAboutButton));
    connect(aboutButton, &QPushButton::clicked, this, [this] {
        auto* about = new TAboutBox(this);
        // Each click makes a new box; this attribute frees it when it closes, otherwise the boxes
        // would pile up as children of the main window until it is destroyed.
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();  // does not block the main window
    });
    layout->addWidget(aboutButton);
    layout->addStretch();
    return bar;
}

// The page shortcuts look up the index when pressed, so they keep working if the rows of the table
// are reordered.
void TMainForm::AddWindowKeys() {
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { ShowPage(IndexOf(m_helpPage)); });
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);  // no platform key for it here
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] { ShowPage(IndexOf(m_findPage)); });
}

namespace {

const QString kGeometryKey = QStringLiteral("Window/geometry");

}  // namespace

void TMainForm::RestoreGeometry() {
    // With nothing stored the byte array is empty and restoreGeometry returns false, so a first
    // start goes on to the default size below.
    if (restoreGeometry(ProgramSettings().value(kGeometryKey).toByteArray())) return;
    // 1024 x 700 leaves a 1366 x 768 screen its panel; a smaller screen gets what it has.
    QSize size(1024, 700);
    // The size is first cut to the free screen area, then raised to the window's minimum. With
    // 1366 x 728 free it stays 1024 x 700; with 800 x 600 free it becomes 800 x 600; with 640 x
    // 480 free it ends at the minimum, 788 x 500.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size()).expandedTo(minimumSize());
    resize(size);
}

void TMainForm::SaveGeometry() const {
    ProgramSettings().setValue(kGeometryKey, saveGeometry());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    SaveGeometry();
    QMainWindow::closeEvent(event);
}

// Puts the headings of all pages side by side in one row above the stack; ShowPage then leaves
// just one of them visible.
QWidget* TMainForm::BuildFrame() {
    auto* frame = new QFrame;
    m_frame = frame;
    frame->setObjectName(QLatin1String(names::kPageFrame));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    auto* headingRow = new QHBoxLayout;
    for (TPageEntry& entry : m_pageTable) {
        entry.HeadingLabel = new QLabel(entry.Heading);
        entry.HeadingLabel->setObjectName(QLatin1String(entry.HeadingName));
        QFont f = entry.HeadingLabel->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        entry.HeadingLabel->setFont(f);
        headingRow->addWidget(entry.HeadingLabel);
    }
    headingRow->addStretch();
    // A page without options for the heading row returns null. The stretch before this loop pushes
    // the options to the right edge.
    for (const TPageEntry& entry : m_pageTable)
        if (QWidget* options = entry.Page->HeadingOptions()) headingRow->addWidget(options);
    frameLayout->addLayout(headingRow);

    m_pages = new QStackedWidget;
    m_pages->setObjectName(QLatin1String(names::kPages));
    // Added in table order, so that stack index and table index are the same; CurrentPage and
    // SetStatus rely on it.
    for (const TPageEntry& entry : m_pageTable) m_pages->addWidget(entry.Page);
    frameLayout->addWidget(m_pages, 1);
    return frame;
}

// The lambdas capture the index by value and look up the row when they run, which is how a signal
// is matched to the page that sent it.
void TMainForm::ConnectPage(std::size_t index) {
    const TPageEntry& entry = m_pageTable[index];
    connect(entry.Button, &QPushButton::clicked, this, [this, index] { ShowPage(static_cast<int>(index)); });
    connect(entry.Page, &TWindowPage::statusText, this,
            [this, index](const QString& text) { SetStatus(index, text); });
    // One search at a time: each page's search disables the other pages' search buttons.
    connect(entry.Page, &TWindowPage::searchRunning, this,
            [this, index](bool running) { OneSearchAtATime(index, running); });
    connect(entry.Page, &TWindowPage::finishNotice, this, &TMainForm::TellSearchFinished);
}

// Returns -1 for a page that is not in the table; ShowPage ignores that value.
int TMainForm::IndexOf(const TWindowPage* page) const {
    for (std::size_t i = 0; i < m_pageTable.size(); ++i)
        if (m_pageTable[i].Page == page) return static_cast<int>(i);
    return -1;
}

TWindowPage* TMainForm::CurrentPage() const {
    return m_pageTable[static_cast<std::size_t>(m_pages->currentIndex())].Page;
}

// The searching page is left out of the loop, so its own button is not touched. If page 2 starts,
// pages 0, 1, 3 and 4 are disabled; when it reports the end, they are enabled again and the
// running page goes back to -1, which also turns off the Escape handling.
void TMainForm::OneSearchAtATime(std::size_t page, bool running) {
    m_runningPage = running ? static_cast<int>(page) : -1;
    for (std::size_t i = 0; i < m_pageTable.size(); ++i)
        if (i != page) m_pageTable[i].Page->SetSearchEnabled(!running);
}

QString TMainForm::StatusText() const {
    return m_status->text();
}

// Text from a page in the background is kept in its row and appears when ShowPage switches to it.
// A search on page 0 thus cannot overwrite the status line while page 2 is shown.
void TMainForm::SetStatus(std::size_t page, const QString& text) {
    m_pageTable[page].Status = text;
    if (static_cast<std::size_t>(m_pages->currentIndex()) == page) m_status->setText(text);
}

void TMainForm::ShowPage(int index) {
    if (index < 0 || index >= static_cast<int>(m_pageTable.size())) return;
    m_pages->setCurrentIndex(index);
    const TPageEntry& shown = m_pageTable[static_cast<std::size_t>(index)];
    m_status->setText(shown.Status);
    for (const TPageEntry& entry : m_pageTable) {
        entry.HeadingLabel->setVisible(&entry == &shown);
        if (QWidget* options = entry.Page->HeadingOptions()) options->setVisible(&entry == &shown);
    }
    // Comes last: the page is already current, so status text it sends from here passes the check
    // in SetStatus and replaces the stored text. It also runs when the page was already shown, so
    // clicking Help again returns to the first help page.
    shown.Page->PageShown();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // A double-click on the frame around the pages marks the rows whose files have gone.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_frame) {
        if (CurrentPage() == m_findPage) m_findPage->Actions().WriteDeletedIntoMissingRows();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Null when the watched object is not a widget, such as the native window object that Qt hands
    // a key press to first. Such events pass through, and the key is handled when it reaches the
    // focused widget.
    auto* widget = qobject_cast<QWidget*>(watched);
    // Escape stops the running search, whichever page is shown; in a drop-down or a menu (windows of
    // their own) it closes that first.
    if (key->key() == Qt::Key_Escape && m_runningPage >= 0 && widget && widget->window() == this) {
        // The running page is not reset here; that happens when the page signals that its search
        // has ended.
        m_pageTable[static_cast<std::size_t>(m_runningPage)].Page->StopSearch();
        return true;
    }
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !widget || widget->window() != this)
        return false;
    // In an open drop-down Enter picks the entry.
    if (auto* combo = qobject_cast<QComboBox*>(widget->parentWidget()); combo && combo->view()->isVisible())
        return false;
    TWindowPage* page = CurrentPage();
    // The page decides first. Search goes on to click its search button, Done swallows the key,
    // and any other answer lets the key through to the widget.
    if (const TEnterUse use = page->HandleEnter(widget); use != TEnterUse::Search)
        return use == TEnterUse::Done;
    QPushButton* search = page->SearchButton();
    // click() does nothing on a disabled button, so without this check Enter would be swallowed
    // with no effect.
    if (!search || !search->isVisible() || !search->isEnabled()) return false;
    search->click();
    return true;
}

// Opens no list and shows no message itself: a list or a warning is stored, and showEvent or
// ReceiveArguments takes it from there.
void TMainForm::ApplyArguments(const QStringList& arguments) {
    const TStartArgument start = ClassifyStartArguments(arguments);
    switch (start.Kind) {
        case TStartArgument::TKind::None:
            return;
        case TStartArgument::TKind::Location:
            // Both pages search the place given. One that is not a folder is still taken (Find
            // reports it again); it is warned about once, over the window.
            m_findPage->SetLocation(start.Path, true);
            m_dupPage->SetLocation(start.Path, true);
            ShowPage(IndexOf(m_findPage));
            if (!QFileInfo(start.Path).isDir()) m_pendingWarning = NotAvailableText({start.Path});
            return;
        case TStartArgument::TKind::FindList:
        case TStartArgument::TKind::DuplicateList:
            // Opened once, when the window is first shown: coming back from the tray never reloads it
            // over newer results.
            m_pendingList = start.Path;
            // Has a meaning only while m_pendingList is not empty.
            m_pendingDuplicateList = start.Kind == TStartArgument::TKind::DuplicateList;
            return;
    }
}

void TMainForm::ReceiveArguments(const QStringList& arguments) {
    ApplyArguments(arguments);
    RestoreFromTray();
    // A window that was already visible gets no show event from show(), so the list is opened
    // here. If it was hidden, showEvent has also queued OpenPendingList; that later call finds the
    // list empty and returns.
    if (!m_pendingList.isEmpty() && isVisible()) OpenPendingList();
}

void TMainForm::OpenPendingList() {
    if (m_pendingList.isEmpty()) return;
    const QString list = m_pendingList;
    // Cleared before the question below, so a second call, even one arriving while the question is
    // open, does not open the list again. Answering no therefore drops the list for good.
    m_pendingList.clear();
    TFileSearchPage* page = m_pendingDuplicateList ? static_cast<TFileSearchPage*>(m_dupPage)
                                                   : static_cast<TFileSearchPage*>(m_findPage);
    // Switched first, so the question about replacing results is asked with those results in view.
    ShowPage(IndexOf(page));
    // Results of a search are worth asking about before a list from the file manager takes their place.
    if (page->HasUnsavedResults() &&
        !m_dialogs.Ask(QStringLiteral("Corvid Seek"),
                       QStringLiteral("Replace the current results with \"%1\"? They have not been saved.")
                           .arg(QFileInfo(list).fileName()),
                       TMessageIcon::Question))
        return;
    page->ReplaceWithSavedList(list, false);
}

void TMainForm::RestoreFromTray() {
    // Removes just the minimized flag, so a window that was maximized before comes back maximized.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Without a notification area the window stays minimized in the ordinary way, since hiding it
    // would leave no icon to bring it back.
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !m_notices) return;
    // Hidden after the state change has been handled, or the window manager shows it again.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the window may have been restored before the timer fired.
        if (isMinimized()) hide();
    });
}

void TMainForm::TellSearchFinished(const QString& title, const QString& text) {
    // Waiting in the notification area, the window says it from there.
    if (!isVisible() && m_notices) {
        m_notices->ShowNotice(title, text);
        return;
    }
    m_dialogs.Notice(title, text);
}

// No to the first question cancels everything; no to the second only keeps the saved data, and the
// removal goes on.
void TMainForm::Uninstall() {
    const QString title = QStringLiteral("Corvid Seek");
    if (!m_dialogs.Ask(title, QStringLiteral("Are you sure you want to remove Corvid Seek?"),
                       TMessageIcon::Question))
        return;
    const bool deleteSavedData =
        m_dialogs.Ask(title, QStringLiteral("Delete saved data too?"), TMessageIcon::Question);
    QStringList removed;
    // The callback may be unset; then only the program data is removed and listed.
    if (UninstallDesktopFiles) removed = UninstallDesktopFiles();
    removed += RemoveProgramData(m_dataFolder, deleteSavedData);
    // The program's own files are the package's or the user's to delete: it says what it did take away.
    const QString stays =
        QStringLiteral("The program itself stays where it is installed; starting it again sets it up again.");
    m_dialogs.Inform(removed.isEmpty()
                         ? QStringLiteral("Nothing of Corvid Seek's was left to remove.\n\n") + stays
                         : QStringLiteral("Removed:\n%1\n\n").arg(removed.join(QLatin1Char('\n'))) + stays);
    close();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_pendingWarning.isEmpty()) {
        const QString warning = m_pendingWarning;
        // The text is copied and cleared before the timer is set, so a later show event does not
        // repeat the warning.
        m_pendingWarning.clear();
        QTimer::singleShot(0, this, [this, warning] { m_dialogs.Warning(warning); });
    }
    if (m_pendingList.isEmpty()) return;
    // After the window is on screen, so a message about the file has a window to sit on.
    QTimer::singleShot(0, this, &TMainForm::OpenPendingList);
}

}  // namespace corvid

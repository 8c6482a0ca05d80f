/*
 * Builds the main window and connects its five pages with the shared heading, status line, tray
 * icon and search buttons. One page number from 0 to 4 indexes the top bar, the headings, the
 * status texts and the page stack, so their orders must agree. Start arguments are applied at once
 * when they name a folder, while a saved list is held until the window is visible. An
 * application-wide event filter lets Enter start the search of the current page.
 */
#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <QSystemTrayIcon>
#include "bookmarks/bookmark_forms.h"
#include "bookmarks/bookmark_store.h"
#include "bookmarks/default_store.h"
#include "bookmarks/wine_key_lookup.h"
#include "platform/data_folder.h"
#include "platform/desktop/owner_queue_qt.h"
#include "platform/registry/registry.h"
#include "registry/registry_editor.h"
#include "registry/wine_prefix.h"
#include "results/result_actions.h"
#include "results/result_list_model.h"
#include "shell/help_pages.h"
#include "shell/search_history.h"
#include "shell/start_argument.h"
#include "shell/uninstall.h"
#include "ui/about_box.h"
#include "ui/bookmark_forms.h"
#include "ui/find_duplicates_page.h"
#include "ui/find_files_page.h"
#include "ui/help_page.h"
#include "ui/program_icon.h"
#include "ui/registry_bookmarks_page.h"
#include "ui/registry_editor_opener.h"
#include "ui/request_panels.h"
#include "ui/search_registry_page.h"

#include <QTreeView>

namespace corvid {

// The queue, the opener, the key lookup, the data folder and the history are set up before the
// pages, whose constructors receive them.
TMainForm::TMainForm(Dialogs& dialogs, TFileOperations& files, TWindowServices services, QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_files(files) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Corvid Seek"));
    setMinimumSize(788, 500);
    resize(800, 550);

    m_queue = std::make_unique<TQtOwnerQueue>();
    m_opener = std::make_unique<TRegistryEditorOpener>(m_dialogs, *m_queue, services.Launcher);
    m_keyLookup = std::make_unique<TWineKeyLookup>([] { return WinePrefix().toStdString(); });
    // services is this constructor's own copy, so filling in the default forms does not change the
    // caller's structure. The member keeps the default object alive for the bookmarks page.
    if (!services.BookmarkForms) {
        m_ownBookmarkForms = std::make_unique<TQtBookmarkForms>(this);
        services.BookmarkForms = m_ownBookmarkForms.get();
    }
    m_dataFolder = services.DataFolder.isEmpty() ? QString::fromStdString(ResolveDataFolder().Path)
                                                 : services.DataFolder;
    // A first start (or a store the user removed): the bookmarks every user starts with.
    WriteDefaultStore(m_dataFolder, m_dialogs);
    // Lines sorted and blank ones dropped, as the store is meant to be.
    TBookmarkStore(m_dataFolder, m_dialogs).Tidy();
    m_history = std::make_unique<TSearchHistory>();
    m_history->EnsureStored();
    // Read once, so both file pages start with the same entries.
    const QStringList historyEntries = m_history->Load();

    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 0);
    v->setSpacing(4);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("suiPanel14"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    const char* names[] = {"suiPanel15", "suiPanel16", "suiPanel20",
                           "suiPanel21", "suiPanel13", "suiPanel11"};
    const QString captions[] = {QStringLiteral("        Find Files"), QStringLiteral("Find Duplicate Files"),
                                QStringLiteral("  Search Registry"),  QStringLiteral("  Registry Bookmarks"),
                                QStringLiteral("     Help"),          QStringLiteral("    About")};
    // The first five buttons open the page with their own number. The sixth has no page and gets
    // its own handler below.
    for (int i = 0; i < 6; ++i) {
        m_topBar[static_cast<std::size_t>(i)] = new QPushButton(captions[i]);
        m_topBar[static_cast<std::size_t>(i)]->setObjectName(QLatin1String(names[i]));
        barLayout->addWidget(m_topBar[static_cast<std::size_t>(i)]);
        if (i < 5)
            connect(m_topBar[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                    [this, i] { ShowPage(i); });
    }
    connect(m_topBar[5], &QPushButton::clicked, this, [this] {
        auto* about = new TAboutBox(this);
        // The box deletes itself when closed, so no pointer to it is kept.
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();  // does not block the main window
    });
    barLayout->addStretch();
    v->addWidget(bar);

    auto* frame = new QFrame;
    m_frame = frame;
    frame->setObjectName(QStringLiteral("suiGroupBox1"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    auto* headingRow = new QHBoxLayout;
    const char* headingNames[] = {"ffi", "fdf", "lr", "rf", "lh"};
    const QString headingTexts[] = {QStringLiteral("Find Files"), QStringLiteral("Find Duplicate Files"),
                                    QStringLiteral("Registry Search"), QStringLiteral("Registry Bookmarks"),
                                    QStringLiteral("Help")};
    // All five headings sit in the same row; ShowHeadingOfPage leaves only the current page's one
    // visible.
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(headingTexts[i]);
        label->setObjectName(QLatin1String(headingNames[i]));
        QFont f = label->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        label->setFont(f);
        m_headings[static_cast<std::size_t>(i)] = label;
        headingRow->addWidget(label);
    }
    headingRow->addStretch();
    m_noIconsBox = new QCheckBox(QStringLiteral("Don't draw icons"));
    m_noIconsBox->setObjectName(QStringLiteral("ikone"));
    headingRow->addWidget(m_noIconsBox);
    m_hideZeroSizeBox = new QCheckBox(QStringLiteral("Don't show Zero Size Files"));
    m_hideZeroSizeBox->setObjectName(QStringLiteral("zc"));
    headingRow->addWidget(m_hideZeroSizeBox);
    frameLayout->addLayout(headingRow);

    // The order of the addWidget calls below sets the page numbers used everywhere else in this
    // class: 0 files, 1 duplicates, 2 registry search, 3 bookmarks, 4 help.
    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("suiPageControl1"));
    m_findPage = new TFindFilesPage(m_dialogs, m_files, *m_history);
    m_pages->addWidget(m_findPage);
    m_dupPage = new TFindDuplicatesPage(m_dialogs, m_files, *m_history);
    m_pages->addWidget(m_dupPage);
    m_regPage = new TSearchRegistryPage(m_dialogs, *m_opener);
    m_pages->addWidget(m_regPage);
    m_bookmarksPage = new TRegistryBookmarksPage(m_dialogs, *services.BookmarkForms, *m_keyLookup, *m_opener,
                                                 m_dataFolder, EmbeddedHelpPage(7));
    m_pages->addWidget(m_bookmarksPage);
    m_helpPage = new THelpPage(m_dataFolder);
    connect(m_helpPage, &THelpPage::uninstallRequested, this, &TMainForm::Uninstall);
    m_pages->addWidget(m_helpPage);
    frameLayout->addWidget(m_pages, 1);
    v->addWidget(frame, 1);
    setCentralWidget(central);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("StatusLine"));
    statusBar()->addWidget(m_status, 1);

    // The box is worded as a negative, so its state is inverted for SetDrawIcons.
    connect(m_noIconsBox, &QCheckBox::toggled, this, [this](bool on) { m_findPage->SetDrawIcons(!on); });
    connect(m_findPage, &TFindFilesPage::statusText, this, [this](const QString& t) { SetStatus(0, t); });
    connect(m_dupPage, &TFindDuplicatesPage::statusText, this, [this](const QString& t) { SetStatus(1, t); });
    connect(m_hideZeroSizeBox, &QCheckBox::toggled, this,
            [this](bool on) { m_dupPage->SetHideZeroSize(on); });
    // toggled follows every change of the box, clicked only a click, and toggled is sent first. So
    // SetHideZeroSize has already run when HideZeroSizeClicked is called.
    connect(m_hideZeroSizeBox, &QCheckBox::clicked, this, [this] { m_dupPage->HideZeroSizeClicked(); });
    connect(m_regPage, &TSearchRegistryPage::statusText, this, [this](const QString& t) { SetStatus(2, t); });
    // A right-click on a registry search result bookmarks its key.
    connect(m_regPage, &TSearchRegistryPage::bookmarkRequested, m_bookmarksPage,
            &TRegistryBookmarksPage::AddBookmarkFor);
    connect(m_regPage, &TSearchRegistryPage::finishNotice, this,
            [this](const QString& title, const QString& text) {
                m_dialogs.Message(title, text, TMessageIcon::Information);
            });
    // One search at a time: each page's search disables the other pages' search buttons.
    connect(m_findPage, &TFindFilesPage::searchRunning, this,
            [this](bool running) { OneSearchAtATime(0, running); });
    connect(m_dupPage, &TFindDuplicatesPage::searchRunning, this,
            [this](bool running) { OneSearchAtATime(1, running); });
    connect(m_regPage, &TSearchRegistryPage::searchRunning, this,
            [this](bool running) { OneSearchAtATime(2, running); });
    m_findPage->FillHistory(historyEntries);
    m_dupPage->FillHistory(historyEntries);
    // Each page needs the other's model, so this has to wait until both exist.
    m_dupPage->Actions().OtherLists.push_back(&m_findPage->Model());
    m_findPage->Actions().OtherLists.push_back(&m_dupPage->Model());
    // Set before SetUpTray, which takes the tray icon from windowIcon().
    setWindowIcon(ProgramIcon());
    SetUpTray();
    ShowPage(0);
    // Installed on the application because key presses go to the focused child and not to the
    // window. It comes last, since eventFilter uses the frame, the page stack and the pages
    // without testing them.
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm() {
    // The pages' engines post to the queue and record into the history: they go before both do.
    delete m_findPage;
    delete m_dupPage;
    // These two were given m_opener, and the bookmarks page m_keyLookup as well. Members are
    // destroyed before the base class deletes the remaining child widgets, so leaving the pages to
    // Qt would let them outlive both objects.
    delete m_regPage;
    delete m_bookmarksPage;
}

// The searching page is left out, because on the file pages the same button also stops the search.
// When page 1 starts, the buttons of 0 and 2 are disabled; when it ends, they are enabled again.
void TMainForm::OneSearchAtATime(int page, bool running) {
    if (page != 0) m_findPage->Panels().SetFindButtonsEnabled(!running);
    if (page != 1) m_dupPage->Panels().SetFindButtonsEnabled(!running);
    if (page != 2) m_regPage->SearchButton()->setEnabled(!running);
}

QString TMainForm::StatusText() const {
    return m_status->text();
}

// The text is kept even when its page is hidden, and ShowPage displays it later. A search running
// on another page therefore never overwrites the line of the page in view.
void TMainForm::SetStatus(int page, const QString& text) {
    m_statusTexts[static_cast<std::size_t>(page)] = text;
    if (m_pages->currentIndex() == page) m_status->setText(text);
}

// index must be 0 to 4, as it is used on the status texts unchecked. The stack is switched first
// because ShowHeadingOfPage reads the current page from it.
void TMainForm::ShowPage(int index) {
    m_pages->setCurrentIndex(index);
    m_status->setText(m_statusTexts[static_cast<std::size_t>(index)]);
    ShowHeadingOfPage();
    if (index == 0) m_findPage->ShowFirstSection();
    if (index == 1) m_dupPage->ShowFirstSection();
    if (index == 2) m_regPage->PageShown();
    if (index == 3) m_bookmarksPage->Tree()->setFocus();
    if (index == 4) m_helpPage->PageShown();
}

void TMainForm::ShowHeadingOfPage() {
    const int page = m_pages->currentIndex();
    for (std::size_t i = 0; i < m_headings.size(); ++i)
        m_headings[i]->setVisible(static_cast<int>(i) == page);
    m_noIconsBox->setVisible(page == 0);
    m_hideZeroSizeBox->setVisible(page == 1);
}

// Sees the events of the whole application, so anything it does not handle must return false to
// reach its widget. True is returned only when an Enter key has been used up.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // A double-click on the frame around the pages marks the rows whose files have gone.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_frame) {
        if (m_pages->currentIndex() == 0) m_findPage->Actions().WriteDeletedIntoMissingRows();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events of QWindow objects and of widgets in other windows, such as dialogs, also arrive
    // here; they keep their own use of Enter.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !widget || widget->window() != this)
        return false;
    // In an open drop-down Enter picks the entry.
    if (auto* combo = qobject_cast<QComboBox*>(widget->parentWidget()); combo && combo->view()->isVisible())
        return false;
    const int pageIndex = m_pages->currentIndex();
    // Help and bookmarks have no search to start, so Enter goes on to the focused widget.
    if (pageIndex > 2) return false;
    QPushButton* find = m_regPage->SearchButton();
    if (pageIndex < 2) {
        TFileSearchPage* page = pageIndex == 0 ? static_cast<TFileSearchPage*>(m_findPage)
                                               : static_cast<TFileSearchPage*>(m_dupPage);
        // On the result list Enter opens the selected files; in the list's name editor it ends a rename.
        if (const TEnterUse use = page->HandleEnter(widget); use != TEnterUse::Search)
            return use == TEnterUse::Done;
        find = page->FindButton();
    }
    // While another page searches, OneSearchAtATime has disabled this button, so Enter cannot
    // start a second search either.
    if (!find->isVisible() || !find->isEnabled()) return false;
    find->click();
    return true;
}

// Nothing is opened or reported from here: a list or a warning is only stored, because the window
// may not be on screen yet.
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
            if (!QFileInfo(start.Path).isDir()) m_pendingWarning = NotAvailableText({start.Path});
            return;
        case TStartArgument::TKind::FindList:
        case TStartArgument::TKind::DuplicateList:
            // Opened once, when the window is first shown: coming back from the tray never reloads it
            // over newer results.
            m_pendingList = start.Path;
            m_pendingDuplicateList = start.Kind == TStartArgument::TKind::DuplicateList;
            return;
    }
}

void TMainForm::ReceiveArguments(const QStringList& arguments) {
    ApplyArguments(arguments);
    RestoreFromTray();
    // If the window was hidden, show() has already made showEvent queue OpenPendingList. The list
    // is opened here first, and the queued call then finds m_pendingList empty and returns. If the
    // window was visible all along, there may be no show event, and this call is the one that
    // opens it.
    if (!m_pendingList.isEmpty() && isVisible()) OpenPendingList();
}

void TMainForm::OpenPendingList() {
    if (m_pendingList.isEmpty()) return;
    const QString list = m_pendingList;
    const bool duplicates = m_pendingDuplicateList;
    // Cleared before loading, so that a second call made while a message about the file is open
    // does not load the list again.
    m_pendingList.clear();
    if (duplicates) {
        ShowPage(1);
        // false says that the list came from the command line and not from "Previous Searches:".
        m_dupPage->OpenSavedList(list, false);
        return;
    }
    ShowPage(0);
    m_findPage->OpenSavedList(list, false);
}

void TMainForm::RestoreFromTray() {
    // Only the minimised bit is removed, so a window that was maximised comes back maximised.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// Hides the window when it is minimised, but only if there is a tray icon to bring it back;
// otherwise it minimises as usual.
void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !m_tray) return;
    // Hidden after the state change has been handled, or the window manager shows it again.
    QTimer::singleShot(0, this, [this] {
        // Tested again because the window may have been restored before the timer ran.
        if (isMinimized()) hide();
    });
}

void TMainForm::SetUpTray() {
    // With no notification area no icon is made; changeEvent and TellSearchFinished test m_tray
    // for that case.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon1"));
    m_tray->setToolTip(QStringLiteral("Corvid Seek"));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as a middle click or a request for a context menu, do nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) RestoreFromTray();
    });
    m_tray->show();
}

void TMainForm::TellSearchFinished(const QString& title, const QString& text) {
    // Minimised to the notification area, the window says it from there.
    if (!isVisible() && m_tray) {
        m_tray->showMessage(title, text, QSystemTrayIcon::Information, 10000);
        return;
    }
    m_dialogs.Message(title, text, TMessageIcon::Information);
}

// Only the first question can stop the removal. Answering no to the second still uninstalls, and
// the answer is passed on to RemoveProgramData.
void TMainForm::Uninstall() {
    const QString title = QStringLiteral("Corvid Seek Uninstall");
    if (!m_dialogs.Ask(title, QStringLiteral("Are you sure you want to remove Corvid Seek."),
                       TMessageIcon::Question))
        return;
    const bool deleteSavedData =
        m_dialogs.Ask(title, QStringLiteral("Delete saved data too ?"), TMessageIcon::Question);
    // This is an optional hook; when it is unset the step is skipped and the program data is still
    // removed.
    if (UninstallDesktopFiles) UninstallDesktopFiles();
    RemoveProgramData(m_dataFolder, deleteSavedData);
    m_dialogs.Inform(
        QStringLiteral("Application removed.To install Corvid Seek again just start application."));
    close();
}

// Runs each time the window is shown, including a return from the tray. Both pending values are
// cleared when used, so each is handled once.
void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_pendingWarning.isEmpty()) {
        const QString warning = m_pendingWarning;
        m_pendingWarning.clear();
        // The text is captured by value because the member is already empty when the timer fires.
        // The delay lets the window appear before the message opens over it.
        QTimer::singleShot(0, this, [this, warning] { m_dialogs.Warning(warning); });
    }
    if (m_pendingList.isEmpty()) return;
    // After the window is on screen, so a message about the file has a window to sit on.
    QTimer::singleShot(0, this, &TMainForm::OpenPendingList);
}

}  // namespace corvid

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

#include "platform/desktop/owner_queue_qt.h"
#include "results/result_actions.h"
#include "results/result_list_model.h"
#include "shell/search_history.h"
#include "ui/about_box.h"
#include "ui/find_duplicates_page.h"
#include "ui/find_files_page.h"
#include "ui/request_panels.h"

#include <QTreeView>

namespace corvid {
namespace {

QWidget* EmptyPage(const char* name) {
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(name));
    return w;
}

}  // namespace

TMainForm::TMainForm(Dialogs& dialogs, TFileOperations& files, QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_files(files) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("Corvid Seek"));
    setMinimumSize(788, 500);
    resize(800, 550);

    m_queue = std::make_unique<TQtOwnerQueue>();
    m_history = std::make_unique<TSearchHistory>();
    m_history->EnsureStored();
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

    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("suiPageControl1"));
    m_findPage = new TFindFilesPage(m_dialogs, m_files, *m_history, *m_queue);
    m_pages->addWidget(m_findPage);
    m_dupPage = new TFindDuplicatesPage(m_dialogs, m_files, *m_history, *m_queue);
    m_pages->addWidget(m_dupPage);
    m_pages->addWidget(EmptyPage("SearchRegistryPage"));
    m_pages->addWidget(EmptyPage("RegistryBookmarksPage"));
    m_pages->addWidget(EmptyPage("HelpPage"));
    frameLayout->addWidget(m_pages, 1);
    v->addWidget(frame, 1);
    setCentralWidget(central);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("StatusLine"));
    statusBar()->addWidget(m_status, 1);

    connect(m_noIconsBox, &QCheckBox::toggled, this, [this](bool on) { m_findPage->SetDrawIcons(!on); });
    connect(m_findPage, &TFindFilesPage::statusText, this, [this](const QString& t) { SetStatus(0, t); });
    connect(m_dupPage, &TFindDuplicatesPage::statusText, this, [this](const QString& t) { SetStatus(1, t); });
    connect(m_hideZeroSizeBox, &QCheckBox::toggled, this,
            [this](bool on) { m_dupPage->SetHideZeroSize(on); });
    connect(m_hideZeroSizeBox, &QCheckBox::clicked, this, [this] { m_dupPage->HideZeroSizeClicked(); });
    // One search at a time: each page's search disables the other page's Find buttons.
    connect(m_findPage, &TFindFilesPage::searchRunning, this,
            [this](bool running) { m_dupPage->Panels().SetFindButtonsEnabled(!running); });
    connect(m_dupPage, &TFindDuplicatesPage::searchRunning, this,
            [this](bool running) { m_findPage->Panels().SetFindButtonsEnabled(!running); });
    m_findPage->FillHistory(historyEntries);
    m_dupPage->FillHistory(historyEntries);
    m_dupPage->Actions().OtherLists.push_back(&m_findPage->Model());
    m_findPage->Actions().OtherLists.push_back(&m_dupPage->Model());
    ShowPage(0);
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm() {
    // The pages' engines post to the queue and record into the history: they go before both do.
    delete m_findPage;
    delete m_dupPage;
}

QString TMainForm::StatusText() const {
    return m_status->text();
}

void TMainForm::SetStatus(int page, const QString& text) {
    m_statusTexts[static_cast<std::size_t>(page)] = text;
    if (m_pages->currentIndex() == page) m_status->setText(text);
}

void TMainForm::ShowPage(int index) {
    m_pages->setCurrentIndex(index);
    m_status->setText(m_statusTexts[static_cast<std::size_t>(index)]);
    ShowHeadingOfPage();
    if (index == 0) m_findPage->ShowFirstSection();
    if (index == 1) m_dupPage->ShowFirstSection();
}

void TMainForm::ShowHeadingOfPage() {
    const int page = m_pages->currentIndex();
    for (std::size_t i = 0; i < m_headings.size(); ++i)
        m_headings[i]->setVisible(static_cast<int>(i) == page);
    m_noIconsBox->setVisible(page == 0);
    m_hideZeroSizeBox->setVisible(page == 1);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // A double-click on the frame around the pages marks the rows whose files have gone.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_frame) {
        if (m_pages->currentIndex() == 0) m_findPage->Actions().WriteDeletedIntoMissingRows();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !widget || widget->window() != this)
        return false;
    // In an open drop-down Enter picks the entry.
    if (auto* combo = qobject_cast<QComboBox*>(widget->parentWidget()); combo && combo->view()->isVisible())
        return false;
    if (m_pages->currentIndex() > 1) return false;
    TFileSearchPage* page = m_pages->currentIndex() == 0 ? static_cast<TFileSearchPage*>(m_findPage)
                                                         : static_cast<TFileSearchPage*>(m_dupPage);
    // On the result list Enter opens the selected files; in the list's name editor it ends a rename.
    if (const TEnterUse use = page->HandleEnter(widget); use != TEnterUse::Search)
        return use == TEnterUse::Done;
    QPushButton* find = page->FindButton();
    if (!find->isVisible() || !find->isEnabled()) return false;
    find->click();
    return true;
}

void TMainForm::ApplyArgument(const QString& argument) {
    if (argument.isEmpty()) return;
    // Both pages search the folder given (a saved list is a file: the location then stays as it is).
    if (argument.endsWith(QLatin1String(".cvq")) || argument.endsWith(QLatin1String(".cvqq"))) {
        m_pendingList = argument;
        m_pendingDuplicateList = argument.endsWith(QLatin1String(".cvqq"));
        return;
    }
    // A location that is not a folder is still taken (Find reports it again); it is warned about once,
    // over the window.
    const QString folder = QFileInfo(argument).absoluteFilePath();
    m_findPage->SetLocation(folder, true);
    m_dupPage->SetLocation(folder, true);
    if (!QFileInfo(folder).isDir()) m_pendingWarning = NotAvailableText({folder});
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_pendingWarning.isEmpty()) {
        const QString warning = m_pendingWarning;
        m_pendingWarning.clear();
        QTimer::singleShot(0, this, [this, warning] { m_dialogs.Warning(warning); });
    }
    if (m_pendingList.isEmpty()) return;
    const QString list = m_pendingList;
    m_pendingList.clear();
    // After the window is on screen, so a message about the file has a window to sit on.
    const bool duplicates = m_pendingDuplicateList;
    QTimer::singleShot(0, this, [this, list, duplicates] {
        if (duplicates) {
            ShowPage(1);
            m_dupPage->OpenSavedList(list, false);
            return;
        }
        ShowPage(0);
        m_findPage->OpenSavedList(list, false);
    });
}

}  // namespace corvid

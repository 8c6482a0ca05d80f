#pragma once
// One page of the main window as the window sees it: brought up by its top-bar button, telling its
// status line, its searches and their end, and taking the Enter key the window catches for it. A page
// knows nothing of the window or of the other pages; the window walks its pages through this.

#include <QWidget>

class QPushButton;

namespace corvid {

// What Enter does where the keyboard is: the page's search, or the widget's own job.
enum class TEnterUse { Search, Done, LeftToWidget };

class TWindowPage : public QWidget {
    Q_OBJECT
  public:
    explicit TWindowPage(QWidget* parent = nullptr);
    ~TWindowPage() override;

    // The page was brought up: its first section shows, its first control takes the keyboard.
    virtual void PageShown() = 0;
    // The button Enter clicks on this page; nullptr for a page without a search.
    virtual QPushButton* SearchButton() const;
    // Another page's search ended (true) or started (false): one search runs at a time.
    virtual void SetSearchEnabled(bool enabled);
    // Enter pressed in `target`, one of this page's widgets: the page's search, unless a control
    // there has a use of its own for the key.
    virtual TEnterUse HandleEnter(QWidget* target);
    // What the page shows in the window's heading, at its right end (nullptr: nothing). The window
    // places it there and shows it while the page is shown.
    virtual QWidget* HeadingOptions() const;

  signals:
    void statusText(const QString& text);
    // A search of this page starts or ends.
    void searchRunning(bool running);
    // The end of a search, which the user is told of.
    void finishNotice(const QString& title, const QString& text);
};

}  // namespace corvid

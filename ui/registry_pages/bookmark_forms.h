#pragma once
// The bookmark page's dialogs as Qt dialogs: "Key exists.", "Key exists, but your permissions ...",
// "Key Not Found", each titled "Corvid Seek", and the "Add Bookmark" dialog, centred on the window.

#include <QPointer>
#include <QWidget>

#include "bookmarks/bookmark_forms.h"

namespace corvid {

class TQtBookmarkForms final : public TBookmarkForms {
  public:
    // The window the dialogs are centred on, once there is one.
    void SetParent(QWidget* parent) { m_parent = parent; }
    bool ShowKeyExists() override;
    bool ShowKeyExistsUnreadable() override;
    TNotFoundChoice ShowKeyNotFound() override;
    void ShowAddBookmark(TAddBookmark& logic) override;

  private:
    bool ShowKeyNotice(const QString& text);
    QPointer<QWidget> m_parent;
};

}  // namespace corvid

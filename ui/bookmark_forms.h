#pragma once
// The bookmark page's dialogs as Qt dialogs: "Key exists.", "Key exists,but your permisions ...",
// "Key Not Found" and the add-bookmark dialog, each titled "Corvid Seek" and centred on the window.

#include "bookmarks/bookmark_forms.h"

class QWidget;

namespace corvid {

class TQtBookmarkForms final : public TBookmarkForms {
  public:
    explicit TQtBookmarkForms(QWidget* parent) : m_parent(parent) {}
    bool ShowKeyExists() override;
    bool ShowKeyExistsUnreadable() override;
    TNotFoundChoice ShowKeyNotFound() override;
    void ShowAddBookmark(TAddBookmark& logic) override;

  private:
    bool ShowKeyNotice(const QString& text);
    QWidget* m_parent;
};

}  // namespace corvid

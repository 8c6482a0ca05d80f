#pragma once
// The Registry Bookmarks page's own dialogs: the key check's three notices and the add-bookmark
// dialog. The window shows real dialogs; tests answer through a recorder, so no test waits on a
// modal box.

#include <functional>

#include "bookmarks/key_check.h"

namespace corvid {

class TAddBookmark;

class TBookmarkForms : public TKeyCheckNotices {
  public:
    // Shows the add-bookmark dialog for `logic` (its BookmarkKey set) and returns when it closes.
    virtual void ShowAddBookmark(TAddBookmark& logic) = 0;
    // What "Here" in the "Key Not Found" notice does (opens the checked key); set by the page.
    std::function<void()> OpenCheckedKey;
};

}  // namespace corvid

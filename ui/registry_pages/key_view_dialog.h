#pragma once
// The read-only view of one key of a Windows installation or a hive file, which Wine's Registry Editor
// cannot open: its path, last-write time and values in a list, and Close. Nothing in it edits; it
// does not hold the window up, so several keys can be looked at side by side.

#include <QDialog>

#include "registry/key_view.h"

namespace corvid {

// Shows a key view; the window's is the dialog below, tests record what would be shown.
class TKeyViewShower {
  public:
    virtual ~TKeyViewShower() = default;
    virtual void Show(const TKeyView& view) = 0;
};

class TKeyViewDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TKeyViewDialog(const TKeyView& view, QWidget* parent = nullptr);
};

// Each view in a dialog of its own over the active window, gone when closed.
class TQtKeyViewShower final : public TKeyViewShower {
  public:
    void Show(const TKeyView& view) override;
};

}  // namespace corvid

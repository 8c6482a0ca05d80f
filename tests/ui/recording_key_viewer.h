#pragma once
// Key views for tests: what the read-only key dialog would show, kept instead of shown.

#include <vector>

#include "ui/registry_pages/key_view_dialog.h"

namespace corvid::test {

class RecordingKeyViewer : public TKeyViewShower {
  public:
    void Show(const TKeyView& view) override { shown.push_back(view); }
    std::vector<TKeyView> shown;  // on the window's thread only
};

}  // namespace corvid::test

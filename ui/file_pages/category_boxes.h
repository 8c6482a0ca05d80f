#pragma once
// The category boxes of a file page ("Movies", "Music", "Images", "Office Documents"), which sit under
// its result list: a ticked one searches its file types' extensions instead of the name's.

#include <QWidget>
#include <array>

class QCheckBox;

namespace corvid {

struct TFindRequest;

class TCategoryBoxes : public QWidget {
  public:
    // `names` by box: Movies, Music, Images, Office Documents.
    explicit TCategoryBoxes(const char* const (&names)[4], QWidget* parent = nullptr);

    void Fill(TFindRequest& request) const;

  private:
    std::array<QCheckBox*, 4> m_boxes{};
};

}  // namespace corvid

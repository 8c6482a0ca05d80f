#pragma once
// The Find Files page's "Instant" switch: where the index holds the chosen location it is on by
// default, and the results follow the typing in the name box, answered from the index (see
// TInstantSearch). Greyed, with a tooltip saying why, while the index is not ready or does not hold the
// location; Find walks the disk then, and whenever the switch is off.

#include <QCheckBox>
#include <functional>

#include "engine/search_criteria.h"

class QTimer;
class QTreeView;

namespace corvid {

class TInstantSearch;
class TLiveIndex;
class TRequestPanels;
class TResultListModel;

class TInstantSwitch : public QCheckBox {
    Q_OBJECT
  public:
    // `walkBusy` tells whether the page's walk runs (typing then leaves the list to it). `index` may be
    // null; the rest must outlive the switch.
    TInstantSwitch(TLiveIndex* index, TRequestPanels& panels, TResultListModel& model, QTreeView* list,
                   std::function<bool()> walkBusy, QWidget* parent = nullptr);
    ~TInstantSwitch() override;

    TInstantSearch& Search() { return *m_search; }
    // On, and the index holds the request's locations: the index answers Find (findAnswered follows).
    // False when the walk is to answer it; an answer to typing still coming is stopped then.
    bool AnswerFind();
    bool Busy() const;
    void Stop();

  signals:
    // What the index is, after each answer to typing.
    void statusText(const QString& text);
    // The answer to a Find is all in the list.
    void findAnswered(const QString& statusLine);

  private:
    TSearchCriteria Criteria() const;
    // Enabled only while the index is ready and holds the location; the tooltip says why not.
    void Refresh();
    void NameTyped();
    QString NameText() const;
    void Toggled(bool on);
    void OnAnswered(const QString& statusLine, bool cancelled);
    void CheckShownRows();

    TRequestPanels& m_panels;
    QTreeView* m_list;
    std::function<bool()> m_walkBusy;
    TInstantSearch* m_search;
    QTimer* m_shownCheck;
    // Asks again while a change holds the index (the start's catch-up).
    QTimer* m_retry;
    bool m_findRunning = false;
};

}  // namespace corvid

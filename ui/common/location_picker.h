#pragma once
// Where a file search looks: one place from the chooser ("Location"), or a list of places built up
// from it ("Specify Locations"). Both file-search pages use one; the object names of its controls are
// the page's.

#include <QStringList>
#include <QWidget>

#include "ui/common/object_names.h"

class QComboBox;
class QRadioButton;
class QTreeWidget;

namespace corvid {

class Dialogs;

// The search locations that can be walked: of each entry, the folders that do not exist or are not
// folders are left out (an entry left with none is dropped) and given back in `unavailable`, as the
// entry names them. Drive lists (entries of several lines) are taken as they are.
QStringList UsableLocations(const QStringList& entries, QStringList& unavailable);
// The warning for locations that cannot be searched: each followed directly by "is Not Available".
QString NotAvailableText(const QStringList& locations);

class TLocationPicker : public QWidget {
    Q_OBJECT
  public:
    TLocationPicker(const names::TLocationPickerNames& names, Dialogs& dialogs, QWidget* parent = nullptr);

    // The locations a search gets: one entry per chosen place, joined by line breaks into the
    // criteria (an entry may itself hold several lines, as "Computer" does).
    QStringList SelectedLocations() const { return m_selectedLocations; }
    void SetSelectedLocations(const QStringList& locations) { m_selectedLocations = locations; }
    // What the chooser's entry means as search locations ("Location" mode): a typed or pasted path
    // as it stands ("~/" meaning the home folder).
    QStringList ChooserLocations() const;
    bool OneLocation() const;

    // Back to "Location" with the chooser's first entry, as at start-up.
    void Reset();
    // After a search: the chooser's locations again in "Location" mode.
    void RestoreAfterSearch();
    // Points the chooser at a folder (the command line, a folder chosen in the browser). A folder
    // that is not there is warned about unless `quiet`; it stays the location all the same.
    void SetLocation(const QString& folder, bool quiet = false);
    // Enter in the chooser's text: in "Specify Locations" mode the typed folder joins the list (true);
    // in "Location" mode the page's search takes it (false).
    bool AddTypedLocation(QWidget* target);
    void SetModesEnabled(bool enabled);
    // The list's menu (Remove Selected, Remove All) works only while no search runs.
    void SetSearching(bool searching) { m_searching = searching; }

  signals:
    // "Location" was chosen: the page clears its name and phrase boxes.
    void oneLocationChosen();
    // The page's result list is to be emptied (a change of location mode or of locations).
    void resultsCleared();
    // "Location" or "Specify Locations" was switched on.
    void modeChanged();

  private:
    void SwitchToOneLocation();
    void SwitchToLocationList();
    void ApplyChosenPlace(bool quiet = false);
    // The text in the chooser when it is not the caption of its entry (typed or pasted), else empty.
    QString TypedPath() const;
    void AddFolderRow(const QString& folder);
    void ShowListMenu(const QPoint& pos);
    void AddLocationRow(const QString& caption, const QString& pathToLocation, const QString& entry);
    bool IsNewLocation(const QString& entry);

    Dialogs& m_dialogs;
    QStringList m_selectedLocations;
    bool m_searching = false;
    int m_appliedIndex = 0;  // the entry last taken: a cancelled browser goes back to it

    QRadioButton* m_oneLocation = nullptr;
    QRadioButton* m_locationList = nullptr;
    QComboBox* m_placeChooser = nullptr;
    QTreeWidget* m_locations = nullptr;
};

}  // namespace corvid

/*
 * Turns a choice in the place drop-down into m_selectedLocations, the list of places to search.
 * With one location the selection is replaced by each choice; with a list of locations each choice
 * adds a table row and an entry, kept at the same index. ApplyChosenPlace does this work, both for
 * a choice by the user and for SetLocation. ChooserLocations works out the single location again
 * from the current entry without opening a dialog, for resets and for the end of a search.
 */
#include "ui/location_picker.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/desktop/dialogs.h"
#include "platform/desktop/places.h"

namespace corvid {
namespace {

// Each chooser entry carries its kind and path under these roles, so the code never has to
// interpret the visible caption.
enum PlaceRole { KindRole = Qt::UserRole + 1, LocationRole };

// "/srv/data" becomes "/srv/data/", while "/" stays as it is. An empty string would become the
// root folder, so callers test for a cancelled dialog first.
QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

TLocationPicker::TLocationPicker(const TLocationPickerNames& names, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_oneLocation = new QRadioButton(QStringLiteral("&Location"));
    m_oneLocation->setObjectName(QLatin1String(names.OneLocation));
    m_placeChooser = new QComboBox;
    m_placeChooser->setObjectName(QLatin1String(names.Chooser));
    m_locationList = new QRadioButton(QStringLiteral("S&pecify Locations"));
    m_locationList->setObjectName(QLatin1String(names.LocationList));
    m_locations = new QTreeWidget;
    m_locations->setObjectName(QLatin1String(names.Locations));
    m_locations->setHeaderLabels({QStringLiteral("Location"), QStringLiteral("Path to location")});
    m_locations->setRootIsDecorated(false);
    m_locations->setContextMenuPolicy(Qt::CustomContextMenu);
    m_locations->setMinimumHeight(70);
    connect(m_locations, &QTreeWidget::customContextMenuRequested, this, &TLocationPicker::ShowListMenu);

    for (const TPlace& place : ChooserPlaces()) {
        m_placeChooser->addItem(place.Caption);
        m_placeChooser->setItemData(m_placeChooser->count() - 1, static_cast<int>(place.Kind), KindRole);
        m_placeChooser->setItemData(m_placeChooser->count() - 1, place.Location, LocationRole);
    }
    // activated is sent only for a choice by the user, also when the same entry is picked again.
    // So Browse can be used twice in a row, and setCurrentIndex in code opens no dialog.
    connect(m_placeChooser, &QComboBox::activated, this, [this](int) { ApplyChosenPlace(); });
    // clicked is not sent by setChecked, which is why Reset calls SwitchToOneLocation itself.
    connect(m_oneLocation, &QRadioButton::clicked, this, &TLocationPicker::SwitchToOneLocation);
    connect(m_locationList, &QRadioButton::clicked, this, &TLocationPicker::SwitchToLocationList);

    layout->addWidget(m_oneLocation);
    layout->addWidget(m_placeChooser);
    layout->addWidget(m_locationList);
    layout->addWidget(m_locations, 1);
}

bool TLocationPicker::OneLocation() const {
    return m_oneLocation->isChecked();
}

void TLocationPicker::SetModesEnabled(bool enabled) {
    m_oneLocation->setEnabled(enabled);
    m_locationList->setEnabled(enabled);
}

void TLocationPicker::Reset() {
    m_oneLocation->setChecked(true);
    SwitchToOneLocation();
}

// In list mode the entries still match the visible rows and are left alone.
void TLocationPicker::RestoreAfterSearch() {
    if (OneLocation()) m_selectedLocations = ChooserLocations();
}

// oneLocationChosen goes out before the chooser returns to its first entry and before the
// selection is rebuilt. That first entry is the folder SetLocation inserted last, if there was
// one.
void TLocationPicker::SwitchToOneLocation() {
    m_locations->clear();
    m_locations->hide();
    // The chooser alone takes no more room than it needs; the list grows with the panel.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    emit oneLocationChosen();
    m_placeChooser->setCurrentIndex(0);
    m_selectedLocations = ChooserLocations();
}

// The entries and the rows are emptied together so that their indexes start equal. The single
// location chosen before is not carried over.
void TLocationPicker::SwitchToLocationList() {
    m_selectedLocations.clear();
    m_locations->clear();
    m_locations->show();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    emit resultsCleared();
}

void TLocationPicker::ShowListMenu(const QPoint& pos) {
    if (!m_locationList->isChecked() || m_locations->topLevelItemCount() == 0 || m_searching) return;
    QMenu menu;
    QAction* removeSelected = menu.addAction(QStringLiteral("Remove Selected"));
    QAction* removeAll = menu.addAction(QStringLiteral("Remove All"));
    // A dismissed menu gives null, which matches neither action, so nothing is removed.
    QAction* chosen = menu.exec(m_locations->viewport()->mapToGlobal(pos));
    if (chosen == removeSelected) {
        const int row = m_locations->indexOfTopLevelItem(m_locations->currentItem());
        // With no current item the row is -1, and the test stops before the null item is read.
        if (row >= 0 && m_locations->currentItem()->isSelected()) {
            m_selectedLocations.removeAt(row);
            // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
            delete m_locations->takeTopLevelItem(row);
        }
    } else if (chosen == removeAll) {
        m_selectedLocations.clear();
        m_locations->clear();
    }
}

// The lookup compares the stored path exactly, including a final slash. An unknown folder goes in
// at the top as kind Folder; a known one is reused, so repeated calls add no second entry.
// ApplyChosenPlace is called by hand because setCurrentIndex does not trigger it.
void TLocationPicker::SetLocation(const QString& folder) {
    int at = m_placeChooser->findData(folder, LocationRole);
    if (at < 0) {
        m_placeChooser->insertItem(0, folder);
        m_placeChooser->setItemData(0, static_cast<int>(TPlaceKind::Folder), KindRole);
        m_placeChooser->setItemData(0, folder, LocationRole);
        at = 0;
    }
    m_placeChooser->setCurrentIndex(at);
    ApplyChosenPlace();
}

bool TLocationPicker::IsNewLocation(const QString& entry) {
    if (!m_selectedLocations.contains(entry)) return true;
    m_dialogs.Inform(QStringLiteral("Selected Location is Already in the Search List."));
    return false;
}

// Adds the entry and its row as a pair, because ShowListMenu removes both by row number. The
// caption and path are only for display; a duplicate entry adds neither.
void TLocationPicker::AddLocationRow(const QString& caption, const QString& pathToLocation,
                                     const QString& entry) {
    if (!IsNewLocation(entry)) return;
    m_selectedLocations << entry;
    m_locations->addTopLevelItem(new QTreeWidgetItem(m_locations, {caption, pathToLocation}));
}

void TLocationPicker::ApplyChosenPlace() {
    const int index = m_placeChooser->currentIndex();
    if (index < 0) return;
    const auto kind = static_cast<TPlaceKind>(m_placeChooser->itemData(index, KindRole).toInt());
    const QString location = m_placeChooser->itemData(index, LocationRole).toString();
    const QString caption = m_placeChooser->itemText(index);
    const bool one = OneLocation();
    switch (kind) {
        case TPlaceKind::Browse: {
            if (one) m_selectedLocations.clear();
            const QString folder = m_dialogs.ExistingFolder(QStringLiteral("Browse for Folder"), QString());
            if (folder.isEmpty()) return;
            const QString f = WithSlash(folder);
            if (one) {
                // SetLocation comes back into ApplyChosenPlace with the folder as a chooser entry,
                // and the Folder case then checks and stores it.
                SetLocation(f);
            } else {
                QFileInfo info(folder);
                // "/srv/data/music" shows as "music" in "/srv/data", with the entry
                // "/srv/data/music/;". The root has no file name, so its path serves as the
                // caption.
                AddLocationRow(info.fileName().isEmpty() ? f : info.fileName(), info.absolutePath(),
                               f + QLatin1Char(';'));
            }
            return;
        }
        case TPlaceKind::Computer:
        case TPlaceKind::LocalHardDrives: {
            const bool computer = kind == TPlaceKind::Computer;
            // The drives are asked for at each choice and not stored in the chooser entry.
            const QString text = computer ? AllDrivesText() : FixedDrivesText();
            if (one)
                m_selectedLocations = {text};
            else
                AddLocationRow(caption,
                               computer ? QStringLiteral("Searching My Computer")
                                        : QStringLiteral("Searching Local Hard Drives"),
                               computer ? text + QLatin1Char(';') : text);
            return;
        }
        case TPlaceKind::Network: {
            const QString folder =
                m_dialogs.ExistingFolder(QStringLiteral("Browse for Folder"), NetworkFolder());
            if (folder.isEmpty()) return;
            const QString f = WithSlash(folder);
            if (one)
                SetLocation(f);
            else
                AddLocationRow(folder, QFileInfo(folder).absolutePath(), f + QLatin1Char(';'));
            return;
        }
        case TPlaceKind::RecycleBin: {
            const QString trash = TrashFilesFolder();
            if (one)
                m_selectedLocations = {trash};
            else
                AddLocationRow(caption, QStringLiteral("Searching Recycle Bin"), trash + QLatin1Char(';'));
            return;
        }
        case TPlaceKind::Folder:
        case TPlaceKind::Mount: {
            // A mount can disappear after the chooser was filled, so it is tested at each choice.
            if (!QFileInfo(location).isDir()) {
                m_dialogs.Warning(location + QStringLiteral("is Not Available"));
                return;
            }
            if (one) {
                m_selectedLocations = {location};
            } else {
                emit resultsCleared();
                // QFileInfo gives an empty file name for a path ending in a slash, so "/srv/data/"
                // is shortened first and shows as "data" in "/srv". The length test keeps "/"
                // whole; it then shows as "/" with an empty path column. The entry itself keeps
                // the unshortened location.
                const QString trimmed = location.endsWith(QLatin1Char('/')) && location.size() > 1
                                            ? location.chopped(1)
                                            : location;
                const QFileInfo info(trimmed);
                const QString name = info.fileName().isEmpty() ? trimmed : info.fileName();
                const QString rest = info.fileName().isEmpty() ? QString() : info.absolutePath();
                AddLocationRow(name, rest, location + QLatin1Char(';'));
            }
            return;
        }
    }
}

// Gives the same values as the one-location branches of ApplyChosenPlace, so a new place kind has
// to be handled in both. It tests no folder and shows no message; an empty chooser gives an empty
// list.
QStringList TLocationPicker::ChooserLocations() const {
    if (m_placeChooser->currentIndex() < 0) return {};
    switch (static_cast<TPlaceKind>(m_placeChooser->currentData(KindRole).toInt())) {
        case TPlaceKind::Computer:
            return {AllDrivesText()};
        case TPlaceKind::LocalHardDrives:
            return {FixedDrivesText()};
        case TPlaceKind::RecycleBin:
            return {TrashFilesFolder()};
        case TPlaceKind::Folder:
        case TPlaceKind::Mount:
            return {m_placeChooser->currentData(LocationRole).toString()};
        case TPlaceKind::Network:
        case TPlaceKind::Browse:
            break;  // a folder chosen there became a chooser entry of its own
    }
    return {};
}

}  // namespace corvid

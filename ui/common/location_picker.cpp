/*
 * Fills an editable chooser with places and turns the user's picks into the location strings a
 * search takes. Each chooser item carries a kind and a path as item data. ApplyChosenPlace reads
 * them and either replaces m_selectedLocations ("Location" mode) or appends an entry with a
 * visible row ("Specify Locations" mode). In list mode that string list and the tree run in
 * parallel, since rows are removed from both by the same index. m_appliedIndex remembers the
 * chooser item to return to when a pick is cancelled, fails or only adds a row. Text typed over an
 * item's caption is told apart by TypedPath and takes precedence over the item's data.
 */
#include "ui/common/location_picker.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/target_paths.h"
#include "engine/text_utils.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/places.h"
#include "ui/common/editable_combo.h"

namespace corvid {
namespace {

// Data roles on each chooser item: the TPlaceKind stored as an int, and the path. ApplyChosenPlace
// and ChooserLocations decide by the kind, and SetLocation finds an existing item by its path.
enum PlaceRole { KindRole = Qt::UserRole + 1, LocationRole };

// Adds the closing slash only where it is missing: "/data" becomes "/data/", while "/" stays "/".
// An empty folder would turn into the root, so the caller rules that out first.
QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

// Appends to `unavailable` without clearing it, so the caller decides what it starts with. For
// "/a;/b;" with only /a present, the result holds "/a;" and `unavailable` gains "/b".
QStringList UsableLocations(const QStringList& entries, QStringList& unavailable) {
    QStringList usable;
    for (const QString& entry : entries) {
        // A drive list ("Computer", "Local Hard Drives", one line per mount point) was read from the
        // mount table a moment ago; asking a dead network mount about itself could hang the window.
        if (entry.contains(QLatin1Char('\n'))) {
            usable << entry;
            continue;
        }
        // The folders of an entry as the engine will read them: cut at ";", a depth prefix taken off.
        QStringList kept;
        bool dropped = false;
        for (const std::string& piece : SplitList(entry.toStdString(), ';', TCaseRule::Exact)) {
            // The parsed folder serves only for the check on disk. The piece itself is what gets
            // kept or reported, so a depth prefix survives into the result.
            const TFolderEntry folder = ParseFolderEntry(piece, true, 0, 0);
            if (QFileInfo(QString::fromStdString(folder.Folder)).isDir()) {
                kept << QString::fromStdString(piece);
            } else {
                unavailable << QString::fromStdString(piece);
                dropped = true;
            }
        }
        // An entry that lost nothing is passed on exactly as it came in; only a shortened one is
        // rebuilt from its pieces.
        if (!dropped)
            usable << entry;
        else if (!kept.isEmpty())
            usable << kept.join(QLatin1Char(';')) + QLatin1Char(';');
    }
    return usable;
}

QString NotAvailableText(const QStringList& locations) {
    QStringList lines;
    for (const QString& location : locations) lines << location + QStringLiteral("is Not Available");
    return lines.join(QLatin1Char('\n'));
}

// Dialogs is held by reference and must outlive this widget. Neither radio button is checked here
// and the list is not hidden; Reset brings the picker into "Location" mode.
TLocationPicker::TLocationPicker(const names::TLocationPickerNames& names, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_dialogs(dialogs) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_oneLocation = new QRadioButton(QStringLiteral("&Location"));
    m_oneLocation->setObjectName(QLatin1String(names.OneLocation));
    // A path can be typed or pasted; the file system completes folder names. The completer sits on the
    // text alone: the chooser's own completion would make an entry of every folder picked from it.
    m_placeChooser = MakeEditableCombo(names.Chooser);
    auto* folders = new QFileSystemModel(this);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    folders->setRootPath(QString());
    auto* completer = new QCompleter(folders, this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    m_placeChooser->lineEdit()->setCompleter(completer);
    // Enter while the completions show reaches the text directly, past the window's key handling.
    connect(m_placeChooser->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { AddTypedLocation(m_placeChooser); });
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
    // The signal's index is dropped because ApplyChosenPlace asks the chooser for its current one.
    // Going through a lambda also leaves `quiet` at false, so a missing folder picked by hand is
    // warned about.
    connect(m_placeChooser, &QComboBox::activated, this, [this](int) { ApplyChosenPlace(); });
    // These signals come from clicks and not from setChecked. Clicking a button that is already on
    // runs its switch again, which empties the list.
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
    // Called directly because setChecked does not emit clicked.
    SwitchToOneLocation();
}

// In list mode the entries are left alone, since they belong to the rows still on show.
void TLocationPicker::RestoreAfterSearch() {
    if (OneLocation()) m_selectedLocations = ChooserLocations();
}

void TLocationPicker::SwitchToOneLocation() {
    m_locations->clear();
    m_locations->hide();
    // The chooser alone takes no more room than it needs; the list grows with the panel.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    emit oneLocationChosen();
    // The chooser has to be back on its first entry before ChooserLocations is called, because
    // that reads the chooser's current state.
    m_placeChooser->setCurrentIndex(0);
    m_appliedIndex = 0;
    m_selectedLocations = ChooserLocations();
    emit modeChanged();
}

void TLocationPicker::SwitchToLocationList() {
    // Entries and rows are cleared together so that their indexes match from the first row added.
    m_selectedLocations.clear();
    m_locations->clear();
    m_locations->show();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    emit resultsCleared();
    emit modeChanged();
}

void TLocationPicker::ShowListMenu(const QPoint& pos) {
    if (!m_locationList->isChecked() || m_locations->topLevelItemCount() == 0 || m_searching) return;
    QMenu menu;
    QAction* removeSelected = menu.addAction(QStringLiteral("Remove Selected"));
    QAction* removeAll = menu.addAction(QStringLiteral("Remove All"));
    QAction* chosen = menu.exec(m_locations->viewport()->mapToGlobal(pos));
    if (chosen == removeSelected) {
        const int row = m_locations->indexOfTopLevelItem(m_locations->currentItem());
        // The row test comes first because there may be no current item, which gives -1. An item
        // can also be current without being selected, and then nothing is removed.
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

// Reuses the chooser item with this exact path, or inserts a new Folder item at the top, then
// applies it as if it had been picked.
void TLocationPicker::SetLocation(const QString& folder, bool quiet) {
    int at = m_placeChooser->findData(folder, LocationRole);
    if (at < 0) {
        m_placeChooser->insertItem(0, folder);
        m_placeChooser->setItemData(0, static_cast<int>(TPlaceKind::Folder), KindRole);
        m_placeChooser->setItemData(0, folder, LocationRole);
        // The insertion at 0 moves the other items down by one: an applied index of 2 has to
        // become 3 to mean the same entry if the new folder is refused.
        ++m_appliedIndex;
        at = 0;
    }
    m_placeChooser->setCurrentIndex(at);
    // setCurrentIndex does not emit activated, so the place has to be applied by an explicit call.
    ApplyChosenPlace(quiet);
}

QString TLocationPicker::TypedPath() const {
    QString text = m_placeChooser->currentText().trimmed();
    const int index = m_placeChooser->currentIndex();
    // Text equal to the current item's caption is a picked entry, not a typed path.
    if (index >= 0 && text == m_placeChooser->itemText(index)) return {};
    // With the home folder /home/u, "~/docs" gives "/home/u/docs" and "~" alone gives "/home/u".
    // Other forms such as "~name" are left as typed.
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        return QDir::homePath() + text.mid(1);
    return text;
}

// True means the key was used up, even when the folder was missing and only a warning was shown.
// False leaves the key to the caller.
bool TLocationPicker::AddTypedLocation(QWidget* target) {
    // The keys reach the chooser, which hands them to its text; tests may send them to the text.
    if (OneLocation() || (target != m_placeChooser && target != m_placeChooser->lineEdit())) return false;
    const QString typed = TypedPath();
    if (typed.isEmpty()) return false;
    if (QFileInfo(typed).isDir()) {
        emit resultsCleared();
        AddFolderRow(typed);
    } else {
        m_dialogs.Warning(NotAvailableText({typed}));
    }
    // Puts the last applied entry and its caption back in place of the typed text, so TypedPath is
    // empty again.
    m_placeChooser->setCurrentIndex(m_appliedIndex);
    m_placeChooser->setEditText(m_placeChooser->itemText(m_appliedIndex));
    return true;
}

// "/data/music/" becomes a row with "music" and "/data", and the entry "/data/music/;". The slash
// is cut first because QFileInfo finds no file name in a path that ends in one. The root has no
// name either way and is shown as "/" with an empty second column.
void TLocationPicker::AddFolderRow(const QString& location) {
    const QString trimmed =
        location.endsWith(QLatin1Char('/')) && location.size() > 1 ? location.chopped(1) : location;
    const QFileInfo info(trimmed);
    const QString name = info.fileName().isEmpty() ? trimmed : info.fileName();
    const QString rest = info.fileName().isEmpty() ? QString() : info.absolutePath();
    AddLocationRow(name, rest, location + QLatin1Char(';'));
}

// Compares the whole entry text, closing ";" included, and tells the user when it is already
// listed.
bool TLocationPicker::IsNewLocation(const QString& entry) {
    if (!m_selectedLocations.contains(entry)) return true;
    m_dialogs.Inform(QStringLiteral("Selected Location is Already in the Search List."));
    return false;
}

// Adds the entry and its row together, or neither for a duplicate; ShowListMenu relies on row n
// standing for entry n.
void TLocationPicker::AddLocationRow(const QString& caption, const QString& pathToLocation,
                                     const QString& entry) {
    if (!IsNewLocation(entry)) return;
    m_selectedLocations << entry;
    m_locations->addTopLevelItem(new QTreeWidgetItem(m_locations, {caption, pathToLocation}));
}

// Carries out the current chooser item according to its kind. m_appliedIndex moves to that item
// only in "Location" mode; in list mode a pick just adds a row.
void TLocationPicker::ApplyChosenPlace(bool quiet) {
    const int index = m_placeChooser->currentIndex();
    if (index < 0) return;
    const auto kind = static_cast<TPlaceKind>(m_placeChooser->itemData(index, KindRole).toInt());
    const QString location = m_placeChooser->itemData(index, LocationRole).toString();
    const QString caption = m_placeChooser->itemText(index);
    const bool one = OneLocation();
    // The chooser shows the entry last taken again (a cancelled browser, a missing folder, an entry
    // that only added a row to the list).
    auto restore = [this] {
        m_placeChooser->setCurrentIndex(m_appliedIndex);
        // Has to follow the index change, since the locations are worked out from the entry now
        // showing.
        if (OneLocation()) m_selectedLocations = ChooserLocations();
    };
    switch (kind) {
        case TPlaceKind::Browse:
        case TPlaceKind::Network: {
            const bool browse = kind == TPlaceKind::Browse;
            const QString folder = m_dialogs.ExistingFolder(QStringLiteral("Browse for Folder"),
                                                            browse ? QString() : NetworkFolder());
            if (folder.isEmpty()) {
                restore();
                return;
            }
            const QString f = WithSlash(folder);
            if (one) {
                // SetLocation gives the folder a chooser item of its own and calls back into this
                // method, which then ends in the Folder case.
                SetLocation(f);
                return;
            }
            if (browse) {
                QFileInfo info(folder);
                AddLocationRow(info.fileName().isEmpty() ? f : info.fileName(), info.absolutePath(),
                               f + QLatin1Char(';'));
            } else {
                AddLocationRow(folder, QFileInfo(folder).absolutePath(), f + QLatin1Char(';'));
            }
            restore();
            return;
        }
        case TPlaceKind::Computer:
        case TPlaceKind::LocalHardDrives: {
            const bool computer = kind == TPlaceKind::Computer;
            const QString text = computer ? AllDrivesText() : FixedDrivesText();
            if (one) {
                m_selectedLocations = {text};
                m_appliedIndex = index;
            } else {
                AddLocationRow(caption,
                               computer ? QStringLiteral("Searching My Computer")
                                        : QStringLiteral("Searching Local Hard Drives"),
                               computer ? text + QLatin1Char(';') : text);
            }
            return;
        }
        case TPlaceKind::RecycleBin: {
            const QString trash = TrashFilesFolder();
            if (one) {
                m_selectedLocations = {trash};
                m_appliedIndex = index;
            } else {
                AddLocationRow(caption, QStringLiteral("Searching Recycle Bin"), trash + QLatin1Char(';'));
            }
            return;
        }
        case TPlaceKind::Folder:
        case TPlaceKind::Mount: {
            if (!QFileInfo(location).isDir()) {
                // In list mode a quiet call has no such exception: the missing folder is passed
                // over without a warning and the chooser goes back.
                if (quiet && one) {
                    // Still the location (a command-line argument): Find reports it.
                    m_selectedLocations = {location};
                    m_appliedIndex = index;
                    return;
                }
                if (!quiet) m_dialogs.Warning(NotAvailableText({location}));
                restore();
                return;
            }
            if (one) {
                m_selectedLocations = {location};
                m_appliedIndex = index;
            } else {
                emit resultsCleared();
                AddFolderRow(location);
            }
            return;
        }
    }
}

QStringList TLocationPicker::ChooserLocations() const {
    if (m_placeChooser->currentIndex() < 0 || m_placeChooser->currentText().trimmed().isEmpty()) return {};
    // Typed text is looked at before the item data, because the chooser still has a current item
    // whose kind and path do not describe that text.
    if (const QString typed = TypedPath(); !typed.isEmpty()) return {typed};
    switch (static_cast<TPlaceKind>(m_placeChooser->currentData(KindRole).toInt())) {
        case TPlaceKind::Computer:
            return {AllDrivesText()};
        case TPlaceKind::LocalHardDrives:
            return {FixedDrivesText()};
        case TPlaceKind::RecycleBin:
            return {TrashFilesFolder()};
        case TPlaceKind::Folder:
        case TPlaceKind::Mount:
            // The path is returned without checking that it exists; UsableLocations is where
            // missing folders are sorted out.
            return {m_placeChooser->currentData(LocationRole).toString()};
        case TPlaceKind::Network:
        case TPlaceKind::Browse:
            break;  // a folder chosen there became a chooser entry of its own
    }
    return {};
}

}  // namespace corvid

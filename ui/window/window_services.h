#pragma once
// What the main window is built on. The program's entry makes the real services, tests make their
// own; they are made before the window and outlive it, and the window and its pages own none of them.

#include <QString>
#include <memory>

namespace corvid {

class Dialogs;
class TBookmarkForms;
class TFileOperations;
class TKeyLookup;
class TLiveIndex;
class TNotificationArea;
class TRegistryEditorOpener;
class TRegSourceLoader;
class TSearchHistory;

struct TWindowServices {
    Dialogs& UserDialogs;
    TFileOperations& Files;
    // Read before the window is built: its run copy fills the file-name boxes.
    TSearchHistory& History;
    TRegistryEditorOpener& Opener;
    TKeyLookup& KeyLookup;
    TBookmarkForms& BookmarkForms;
    // The per-user data folder, ends in "/"; the bookmark store in it is made ready before the window.
    QString DataFolder;
    // Where the window waits while minimised; nullptr on a desktop without a notification area.
    TNotificationArea* Notices = nullptr;
    // The kept index of names the Find Files page answers typing from; nullptr when none is kept.
    TLiveIndex* Index = nullptr;
    // Reads the registry the registry pages search, shared with the key lookup and the opener so a large
    // hive is held once; null: the Search Registry page reads its own.
    std::shared_ptr<TRegSourceLoader> Registries;
};

}  // namespace corvid

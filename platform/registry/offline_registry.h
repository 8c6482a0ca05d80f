#pragma once
// The registry of a Windows installation (its hive files, as a dual-boot partition, a backup or a
// mounted disk image holds them) or of single hive files, mapped as Windows maps them:
//
//   HKEY_LOCAL_MACHINE\SOFTWARE, \SYSTEM, \SAM, \SECURITY   Windows/System32/config/<same name>
//   HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet             a link to ControlSet00N, N from SYSTEM\Select
//   "Current" HKEY_USERS\.DEFAULT                                     config/DEFAULT HKEY_USERS\<SID>,
//   \<SID>_Classes                        each profile's NTUSER.DAT and UsrClass.dat; the SID
//                                                           from SOFTWARE's ProfileList entry whose
//                                                           ProfileImagePath names the profile's folder
//   HKEY_CURRENT_USER                                       the chosen profile's NTUSER.DAT
//   HKEY_CLASSES_ROOT                                       HKLM\SOFTWARE\Classes merged with the chosen
//   profile's
//                                                           UsrClass.dat: every key of both; a key the user
//                                                           has shows the user's values only
//   HKEY_CURRENT_CONFIG                                     CurrentControlSet\Hardware Profiles\Current (a
//   link
//                                                           to the profile Control\IDConfigDB's
//                                                           CurrentConfig names, else 0001, when the hive
//                                                           has no such key)
//
// Names of files and folders are matched ignoring letter case, as an NTFS mount may give them in any.
// The hive files are only read (hive_file.h).

#include <memory>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace corvid {

struct TWindowsProfile {
    std::string Name;  // the profile folder's name ("alice")
    std::string Sid;
    std::string Folder;
    std::string UserHive;     // NTUSER.DAT
    std::string ClassesHive;  // UsrClass.dat; empty when there is none
};

// The hives' folder of a Windows installation: <root>/Windows/System32/config in any letter case;
// empty when there is none.
std::string FindWindowsConfigFolder(const std::string& root);

// The profiles of an installation that have a user hive, in ProfileList order. Only user accounts
// (S-1-5-21-...) when `usersOnly`; the built-in service profiles too otherwise.
std::vector<TWindowsProfile> WindowsProfiles(const std::string& root, const std::string& configFolder,
                                             bool usersOnly);

struct TOfflineLoad {
    std::shared_ptr<const TRegistry> Registry;  // null on failure
    std::string Error;                          // why, in the program's words
    bool UserMissing = false;  // the profile to use was not named and could not be chosen, or was unknown
    // The hive files opened (or tried), so a keeper of the registry can tell when one changed.
    std::vector<std::string> Files;
};

// Reads a Windows installation's registry, with HKEY_CURRENT_USER the profile named `user` (the
// folder's name, any case); an empty `user` chooses the only user profile.
TOfflineLoad LoadWindowsRegistry(const std::string& root, const std::string& user);

// Reads one hive file as HKEY_LOCAL_MACHINE\<its file name>, as the Registry Editor loads a hive.
TOfflineLoad LoadHiveFileRegistry(const std::string& file);

}  // namespace corvid

/*
 * Writes a small Windows tree into a TempTree as the struct is constructed: the machine's hives
 * first, then each user's own. Names have to agree across the hives: ProfileList in SOFTWARE links
 * a SID to a profile path, and that folder holds the user's NTUSER.DAT. The tree lives as long as
 * the struct, and withBob = false leaves Bob out of both places.
 */
#pragma once
// A Windows installation's folder as a dual-boot partition shows it, its hives made with hivex's
// writer and its names in the mixed letter case an NTFS mount may give them:
//   windows/SYSTEM32/Config/SOFTWARE, SYSTEM, SAM, SECURITY, DEFAULT
//   Users/alice/NTUSER.DAT and its AppData/Local/Microsoft/Windows/UsrClass.dat
//   Users/Bob/ntuser.dat (no classes of its own)

#include <string>

#include "tests/support/hive_builder.h"
#include "tests/support/temp_tree.h"

namespace corvid::test {

inline constexpr const char* kAliceSid = "S-1-5-21-1-2-3-1001";
inline constexpr const char* kBobSid = "S-1-5-21-1-2-3-1002";
// 2024-01-02 16:04:05 UTC, the time of SOFTWARE's Corvid\Machine key.
inline constexpr std::uint64_t kMachineKeyTime = 133486850450000000ull;

struct WindowsFixture {
    TempTree Tree;
    // Taken from Tree, so Tree has to be declared first; ends in "/".
    std::string Root = Tree.Root();

    explicit WindowsFixture(bool withBob = true) {
        const std::string config = Tree.Dir("windows/SYSTEM32/Config") + "/";
        const std::string profiles = "Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
        HiveBuilder software;
        software.Key("Corvid\\Machine", {SzValue("Greeting", "hello machine"), DwordValue("Count", 300)})
            .Time("Corvid\\Machine", kMachineKeyTime)
            .Key("Classes\\.txt", {SzValue("", "txtfile")})
            .Key("Classes\\Shared", {SzValue("Owner", "machine"), SzValue("MachineOnly", "m")})
            .Key(profiles + kAliceSid, {SzValue("ProfileImagePath", "C:\\Users\\alice", 2)})
            .Key(profiles + "S-1-5-18",
                 {SzValue("ProfileImagePath", "%systemroot%\\system32\\config\\systemprofile", 2)});
        // Bob's path needs %SystemDrive% expanded and, with "bob" here and "Bob" on disk, a lookup
        // that ignores case.
        if (withBob)
            software.Key(profiles + kBobSid, {SzValue("ProfileImagePath", "%SystemDrive%\\Users\\bob", 2)});
        software.Write(config + "SOFTWARE");

        HiveBuilder system;
        // Select\Current is 2, so ControlSet002 is the set in force; OldService sits in
        // ControlSet001, outside it.
        system.Key("Select", {DwordValue("Current", 2)})
            .Key("ControlSet001\\Services\\OldService")
            .Key("ControlSet002\\Services\\Corvid", {SzValue("ImagePath", "corvid.sys")})
            .Key("ControlSet002\\Hardware Profiles\\0001\\Software\\Fonts", {DwordValue("LogPixels", 96)})
            .Write(config + "SYSTEM");
        HiveBuilder().Key("SAM\\Domains\\Account").Write(config + "SAM");
        HiveBuilder().Key("Policy\\Secrets").Write(config + "SECURITY");
        HiveBuilder()
            .Key("Control Panel\\Desktop", {SzValue("Wallpaper", "default.bmp")})
            .Write(config + "DEFAULT");

        const std::string alice = Tree.Dir("Users/alice") + "/";
        HiveBuilder().Key("Software\\CorvidU", {SzValue("Name", "alice")}).Write(alice + "NTUSER.DAT");
        // Shared is also under Classes in SOFTWARE, with Owner "machine": a view that lays the
        // user's classes over the machine's gives Owner "alice" and still MachineOnly "m".
        HiveBuilder()
            .Key(".corvid", {SzValue("", "corvidfile")})
            .Key("Shared", {SzValue("Owner", "alice")})
            .Write(Tree.Dir("Users/alice/AppData/Local/Microsoft/Windows") + "/UsrClass.dat");
        if (withBob)
            HiveBuilder()
                .Key("Software\\CorvidU", {SzValue("Name", "bob")})
                .Write(Tree.Dir("Users/Bob") + "/ntuser.dat");
    }
};

}  // namespace corvid::test

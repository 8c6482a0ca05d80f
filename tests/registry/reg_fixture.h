#pragma once
// Small Wine prefixes written by the tests: system.reg, user.reg and userdef.reg in a temporary
// folder. No Wine is needed.

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "tests/support/temp_tree.h"

namespace corvid::test {

// A "SymbolicLinkValue" line pointing at `target` ("\REGISTRY\Machine\...") as Wine writes it.
inline std::string LinkValueLine(std::string_view target) {
    std::string line = "\"SymbolicLinkValue\"=hex(6):";
    char buf[8];
    bool first = true;
    for (unsigned char c : target) {
        std::snprintf(buf, sizeof buf, "%s%02x,00", first ? "" : ",", c);
        line += buf;
        first = false;
    }
    return line + "\n";
}

inline std::string RegHeader(std::string_view relativeTo) {
    return "WINE REGISTRY Version 2\n;; All keys relative to " + std::string(relativeTo) +
           "\n\n#arch=win64\n\n";
}

// UTC seconds of a calendar time, for key lines.
inline long long UtcSeconds(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<long long>(timegm(&tm));
}

inline std::string KeyLine(std::string_view escapedPath, long long seconds) {
    return "\n[" + std::string(escapedPath) + "] " + std::to_string(seconds) + "\n";
}

// HKEY_LOCAL_MACHINE: classes, a Run key, the WoW64 keys (one a link), two control sets behind a
// CurrentControlSet link. Times: .txt 2011-01-01 00:00:00, Run 2011-12-31 23:59:59, RunOnce
// 2012-01-01 00:00:00, the rest 2010-06-15 (UTC); implied keys take their first stored
// descendant's time.
inline std::string MachineReg() {
    const long long t2010 = UtcSeconds(2010, 6, 15, 8);
    std::string s = RegHeader("REGISTRY\\\\Machine");
    s += KeyLine("Software\\\\Classes\\\\.txt", UtcSeconds(2011, 1, 1));
    s += "@=\"txtfile\"\n\"Content Type\"=\"text/plain\"\n";
    s += KeyLine("Software\\\\Classes\\\\txtfile\\\\shell\\\\open\\\\command", t2010);
    s += "@=str(2):\"%SystemRoot%\\\\system32\\\\NOTEPAD.EXE %1\"\n";
    s += KeyLine("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run",
                 UtcSeconds(2011, 12, 31, 23, 59, 59));
    s += "\"Updater\"=\"C:\\\\Program Files\\\\Updater\\\\run.exe\"\n";
    s += KeyLine("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\RunOnce", UtcSeconds(2012, 1, 1));
    s += KeyLine("Software\\\\Wow6432Node\\\\Wow6432Node\\\\Hidden", t2010);
    s += KeyLine("Software\\\\Wow6432Node\\\\Classes", t2010);
    s += "#link\n" + LinkValueLine("\\REGISTRY\\Machine\\Software\\Classes");
    s += KeyLine("System\\\\ControlSet001\\\\Hardware Profiles\\\\Current\\\\Software\\\\Fonts", t2010);
    s += "\"LogPixels\"=dword:00000060\n";
    s += KeyLine("System\\\\ControlSet001\\\\Services\\\\Tcpip", t2010);
    s += KeyLine("System\\\\CurrentControlSet", t2010);
    s += "#link\n" + LinkValueLine("\\REGISTRY\\Machine\\System\\ControlSet001");
    return s;
}

// HKEY_CURRENT_USER (SID S-1-5-21-1-2-3-1000), made for the search modes' rows.
inline std::string UserReg() {
    const long long t = UtcSeconds(2015, 3, 1, 12);
    std::string s = RegHeader("REGISTRY\\\\User\\\\S-1-5-21-1-2-3-1000");
    s += KeyLine("Software\\\\Classes\\\\.cvq", t);
    s += KeyLine("Software\\\\ClassesExtra", t);
    s += KeyLine("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run", t);
    s += "@=\"Run Default\"\n\"Path\"=\"C:\\\\Tools\"\n\"InstallPath\"=\"c:\\\\tools\"\n";
    s += KeyLine("Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\RunMRU", t);
    s += "\"a\"=\"notepad\"\n";
    s += KeyLine("Software\\\\My App\\\\Classes", t);
    s += "\"Data1\"=\"Hello World\"\n\"Data2\"=str(2):\"hello world\"\n\"Bin\"=hex:01,02\n\"Num\"=dword:1\n";
    s += KeyLine("Software\\\\Other\\\\CLASSES", t);
    s += KeyLine("Software\\\\\u00dcberblick", t);  // raw UTF-8 in the file
    s += KeyLine("System\\\\CurrentControlSet\\\\Services\\\\Run Services", t);
    return s;
}

inline std::string DefaultUserReg() {
    std::string s = RegHeader("REGISTRY\\\\User\\\\.Default");
    s += KeyLine("Control Panel\\\\Colors", UtcSeconds(2015, 3, 1, 12));
    s += "\"Background\"=\"0 0 0\"\n";
    return s;
}

// The shape Wine gives every prefix under DeviceClasses: an interface key "##?#ROOT#..." and below
// it a key named "#" that holds the interface's "SymbolicLink". Written 2023-11-14 22:13:20 UTC.
inline constexpr const char* kDeviceClassKey =
    "HKEY_LOCAL_MACHINE\\System\\ControlSet001\\Control\\DeviceClasses\\"
    "{1ca05180-a699-450a-9a0c-de4fbe3ddd89}\\##?#ROOT#WINE#0000#{1ca05180-a699-450a-9a0c-de4fbe3ddd89}";
inline std::string DeviceClassesReg() {
    const long long t = UtcSeconds(2023, 11, 14, 22, 13, 20);
    const std::string iface =
        "System\\\\ControlSet001\\\\Control\\\\DeviceClasses\\\\{1ca05180-a699-450a-9a0c-de4fbe3ddd89}"
        "\\\\##?#ROOT#WINE#0000#{1ca05180-a699-450a-9a0c-de4fbe3ddd89}";
    std::string s = RegHeader("REGISTRY\\\\Machine");
    s += KeyLine(iface, t);
    s += "\"DeviceInstance\"=\"ROOT\\\\WINE\\\\0000\"\n";
    s += KeyLine(iface + "\\\\#", t);
    s += "\"SymbolicLink\"=\"\\\\\\\\?\\\\ROOT#WINE#0000#{1ca05180-a699-450a-9a0c-de4fbe3ddd89}\"\n";
    return s;
}

// Writes the three files into `tree` (under "prefix/") and returns the prefix folder.
inline std::string WritePrefix(TempTree& tree, const std::string& system = MachineReg(),
                               const std::string& user = UserReg(),
                               const std::string& userdef = DefaultUserReg()) {
    tree.File("prefix/system.reg", system);
    tree.File("prefix/user.reg", user);
    tree.File("prefix/userdef.reg", userdef);
    return tree.Path("prefix");
}

}  // namespace corvid::test

#pragma once
// The window is built as a module of its own, beside the program, and loaded only when the window is
// wanted: a command (find, dups, reg) then starts without the graphical libraries and their
// dependencies, which took two thirds of a small search's start-up (33 ms against 12 ms here).

#include <filesystem>

#define CORVID_WINDOW_EXPORT __attribute__((visibility("default")))

// The module's file name: beside the program in the build folder, in the program's module folder
// once installed (/usr/bin/corvid-seek loads /usr/lib/corvid-seek/corvid-seek-window.so).
inline constexpr const char* kWindowModuleName = "corvid-seek-window.so";
// The module's entry: runs the window with the program's arguments and returns its exit status.
inline constexpr const char* kWindowEntryName = "CorvidSeekWindowMain";
using TWindowEntry = int (*)(int argc, char** argv);

// The module of the program in `programFolder`: the one beside it when there is one, else the one in
// the installed module folder (whether or not it exists, for the message that says it is missing).
std::filesystem::path WindowModulePath(const std::filesystem::path& programFolder);

// Loads the module and runs the window; says what is wrong (no display, no module) and returns 1
// instead.
int RunWindowModule(int argc, char** argv);

#pragma once
// The window is built as a module of its own, beside the program, and loaded only when the window is
// wanted: a command (find, dups, reg) then starts without the graphical libraries and their
// dependencies, which took two thirds of a small search's start-up (33 ms against 12 ms here).

#define CORVID_WINDOW_EXPORT __attribute__((visibility("default")))

// The module's file name, looked for in the program's own folder.
inline constexpr const char* kWindowModuleName = "corvid-seek-window.so";
// The module's entry: runs the window with the program's arguments and returns its exit status.
inline constexpr const char* kWindowEntryName = "CorvidSeekWindowMain";
using TWindowEntry = int (*)(int argc, char** argv);

// Loads the module and runs the window; says what is wrong (no display, no module) and returns 1
// instead.
int RunWindowModule(int argc, char** argv);

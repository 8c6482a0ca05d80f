#include "app/window_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0;
}

}  // namespace

std::filesystem::path WindowModulePath(const std::filesystem::path& programFolder) {
    std::filesystem::path beside = programFolder / kWindowModuleName;
    std::error_code error;
    if (std::filesystem::exists(beside, error)) return beside;
    // The build puts the install's module folder here, relative to the program's (no absolute
    // path: an installed tree moved elsewhere keeps working).
    return (programFolder / CORVID_MODULE_FOLDER_FROM_PROGRAM / kWindowModuleName).lexically_normal();
}

int RunWindowModule(int argc, char** argv) {
    // Without a display Qt would abort; say what is wrong instead.
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("QT_QPA_PLATFORM")) {
        std::cerr
            << "corvid-seek: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set);"
               " the commands find, dups and reg work without one (see 'corvid-seek --help')\n";
        return 1;
    }
    // Found from the program's own folder, never the current one or the library path: what runs is
    // what was installed with the program.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::cerr << "corvid-seek: cannot find the program's own folder: " << error.message() << "\n";
        return 1;
    }
    const std::string module = WindowModulePath(program.parent_path()).string();
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::cerr << "corvid-seek: cannot load the window (" << dlerror() << ")\n";
        return 1;
    }
    auto entry = reinterpret_cast<TWindowEntry>(dlsym(handle, kWindowEntryName));
    if (entry == nullptr) {
        std::cerr << "corvid-seek: " << module << " is not this program's window module\n";
        return 1;
    }
    // The module stays loaded to the end: Qt's clean-up at exit runs code in it.
    return entry(argc, argv);
}

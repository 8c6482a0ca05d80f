# Where an install puts the program's files, below the prefix (/usr for the Debian package, see
# tools/package.sh; a prefix given to `cmake --install` works as well: every path the installed files
# hold is relative or looked up). The standard folders come from GNUInstallDirs; the window's module is the
# program's own, not a library for others, so it goes to a folder of the program's name.
include(GNUInstallDirs)

# The program's name on the desktop: its desktop entry, MIME package, icon and software-centre entry
# are named after it (the program looks for them under the same name: shell/desktop_integration.h).
set(CORVID_APP_ID io.github.tarnwick.CorvidSeek)
# The sizes of the icon's PNGs in data/icons/ (tools/render_icons.sh makes them).
set(CORVID_ICON_SIZES 16 22 24 32 48 64 128 256)
# The day of this version, for the manual page and the release notes.
set(CORVID_RELEASE_DATE 2026-12-15)

set(CORVID_INSTALL_MODULEDIR lib/corvid-seek CACHE STRING "The window module's folder, below the prefix")
set(CORVID_INSTALL_BASHDIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    CACHE STRING "bash-completion's folder, below the prefix")
set(CORVID_INSTALL_ZSHDIR ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
    CACHE STRING "zsh's folder of completions from packages, below the prefix")
set(CORVID_INSTALL_FISHDIR ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
    CACHE STRING "fish's folder of completions from packages, below the prefix")

# The program finds its module by this path from its own folder, so an installed tree still works
# when moved as a whole.
set(module_folder ${CORVID_INSTALL_MODULEDIR})
if(NOT IS_ABSOLUTE ${module_folder})
  set(module_folder ${CMAKE_INSTALL_PREFIX}/${module_folder})
endif()
file(RELATIVE_PATH CORVID_MODULE_FOLDER_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR} ${module_folder})

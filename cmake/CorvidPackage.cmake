# What `cmake --install` puts where (the folders: CorvidInstallDirs.cmake), and the Debian package
# CPack makes of it (tools/package.sh). Every file comes from the sources or from this build; nothing
# is written outside the install's root.

install(TARGETS corvid-seek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS corvid-seek-window LIBRARY DESTINATION ${CORVID_INSTALL_MODULEDIR})

# Made from the program's own tables and texts at build time (app/write_install_files.cpp).
install(FILES ${CORVID_INSTALL_FILES}/corvid-seek.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CORVID_INSTALL_FILES}/corvid-seek.bash DESTINATION ${CORVID_INSTALL_BASHDIR} RENAME corvid-seek)
install(FILES ${CORVID_INSTALL_FILES}/_corvid-seek DESTINATION ${CORVID_INSTALL_ZSHDIR})
install(FILES ${CORVID_INSTALL_FILES}/corvid-seek.fish DESTINATION ${CORVID_INSTALL_FISHDIR})
install(FILES ${CORVID_INSTALL_FILES}/${CORVID_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CORVID_INSTALL_FILES}/${CORVID_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# The icon: the drawing for every size it suits, and the PNGs for the desktops that want them.
set(icons ${PROJECT_SOURCE_DIR}/data/icons)
install(FILES ${icons}/corvid-seek.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${CORVID_APP_ID}.svg)
foreach(size ${CORVID_ICON_SIZES})
  install(FILES ${icons}/corvid-seek-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${CORVID_APP_ID}.png)
endforeach()

# The software-centre entry. Its newest release must be this version: the notes are written by hand.
configure_file(${PROJECT_SOURCE_DIR}/data/metainfo.xml.in ${PROJECT_BINARY_DIR}/${CORVID_APP_ID}.metainfo.xml
               @ONLY)
file(STRINGS ${PROJECT_SOURCE_DIR}/data/metainfo.xml.in newest_release REGEX "<release " LIMIT_COUNT 1)
if(NOT newest_release MATCHES "version=\"${PROJECT_VERSION}\" date=\"${CORVID_RELEASE_DATE}\"")
  message(SEND_ERROR "data/metainfo.xml.in: the newest release is not ${PROJECT_VERSION} of ${CORVID_RELEASE_DATE}: "
                     "add its release notes")
endif()
install(FILES ${PROJECT_BINARY_DIR}/${CORVID_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# What Debian wants beside every package: the copyright and the changelog (compressed, no time in it).
set(package_doc ${CMAKE_INSTALL_DATADIR}/doc/corvid-seek)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright DESTINATION ${package_doc})
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/debian/changelog ${PROJECT_BINARY_DIR}/changelog
  COMMAND gzip -9 -n -f ${PROJECT_BINARY_DIR}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/data/debian/changelog
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(corvid_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${package_doc})

# ---- The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvid-seek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tarnwick)
# Whatever prefix the build folder has for `cmake --install`: nothing installed depends on it.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find files, duplicate files and keys of a Wine registry")
# The summary is the first line; CPack indents the rest as Debian's description wants it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Corvid Seek is a fast desktop utility that finds files by name masks,
location, dates, attributes, size and contained text, finds duplicate
files, searches the registry of a Wine prefix and keeps registry bookmarks.

The command line (corvid-seek find, dups and reg) runs the same engines
without a window, for scripts and other programs.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarnwick <packages@tarnwick.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarnwick.example/corvid-seek/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries both files link are found by dpkg-shlibdeps. Qt's platform plugins are loaded by
# name at run time, so no tool sees that the window needs them: that one is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS wine)
# The build keeps its debugging information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
include(CPack)

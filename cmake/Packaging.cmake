# What `cmake --install` puts where, and the Debian package CPack makes of it:
#   bin/orvel-probe, share/man/man1/orvel-probe.1,
#   share/orvel-probe/gnome-shell/ (the GNOME Shell extension and its installer, which a user
#   runs to put the extension in their own folder)
# The package's dependencies are computed from the binary (dpkg-shlibdeps); AT-SPI (the window
# dump, browser tabs) and libsystemd (KDE Plasma, GNOME), which the probe loads only where it
# needs them, are suggested rather than required.
include(GNUInstallDirs)
# Man pages are installed compressed, as Debian's policy (and every man reader) has it.
set(manPage ${CMAKE_BINARY_DIR}/orvel-probe.1.gz)
add_custom_command(OUTPUT ${manPage}
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/docs/orvel-probe.1 > ${manPage}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/orvel-probe.1
    VERBATIM)
add_custom_target(man-page ALL DEPENDS ${manPage})
add_dependencies(orvel-probe man-page)
install(FILES ${manPage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(extension ${CMAKE_SOURCE_DIR}/extras/gnome-shell)
install(FILES ${extension}/focus-reporter.js ${extension}/legacy-head.js
              ${extension}/legacy-tail.js ${extension}/modules-head.js
              ${extension}/modules-tail.js ${extension}/metadata.json.in
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel-probe/gnome-shell)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/install-gnome-extension.sh
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel-probe/gnome-shell)

set(CPACK_PACKAGE_NAME orvel-probe)
set(CPACK_PACKAGE_VENDOR "orvel-probe developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Focus probe: the frontmost application and its window title as JSON lines")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A small native probe that a host application (a time tracker, a focus coach) starts as a "
    "child process. It writes one JSON object per line on standard output: which application "
    "is frontmost, the title of its focused window, and whether it holds the accessibility "
    "permission. It follows X11, sway and the wlroots Wayland compositors, KDE Plasma (through "
    "a KWin script) and GNOME (through a Shell extension), and costs nothing while nothing "
    "changes.")
set(CPACK_PACKAGE_CONTACT "orvel-probe developers <orvel-probe@localhost>")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libatspi2.0-0, libsystemd0")
include(CPack)

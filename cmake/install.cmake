# Installed layout (cmake --install build --prefix P, and the Debian package with P = /usr):
#   P/lib/qoravex-blobs/Blobs.scr, DRVResource.dat   the program and its archive
#   P/libexec/xscreensaver/qoravex-blobs              XScreenSaver's name for it (a symlink)
#   P/bin/qoravex-blobs                               the same on the PATH (--configure, --help)
#   P/share/xscreensaver/config/qoravex-blobs.xml     its page in XScreenSaver's settings tool
#   P/share/applications/screensavers/qoravex-blobs.desktop
#   P/share/icons/hicolor/scalable/apps/qoravex-blobs.svg
#   P/share/man/man6/qoravex-blobs.6
#   P/share/doc/qoravex-blobs/copyright               the licence
# An installed program keeps its settings and log per user: it knows itself installed by
# running from BLOBS_INSTALL_PROGRAM_DIR (set in the top-level CMakeLists.txt; see
# src/platform/user_files.h).
set(BLOBS_INSTALL_NAME qoravex-blobs)
set(res ${CMAKE_SOURCE_DIR}/res)
set(staged ${CMAKE_BINARY_DIR}/install-staged)
file(MAKE_DIRECTORY ${staged})

install(TARGETS Blobs.scr RUNTIME DESTINATION ${BLOBS_INSTALL_PROGRAM_DIR})
install(FILES ${BLOBS_PRODUCT_DIR}/DRVResource.dat DESTINATION ${BLOBS_INSTALL_PROGRAM_DIR})

# Relative links, so any prefix (and the package's staging folder) works. The program finds
# its archive through its own resolved path.
file(CREATE_LINK ../../${BLOBS_INSTALL_PROGRAM_DIR}/Blobs.scr ${staged}/libexec-link SYMBOLIC)
file(CREATE_LINK ../${BLOBS_INSTALL_PROGRAM_DIR}/Blobs.scr ${staged}/bin-link SYMBOLIC)
install(FILES ${staged}/libexec-link DESTINATION libexec/xscreensaver
        RENAME ${BLOBS_INSTALL_NAME})
install(FILES ${staged}/bin-link DESTINATION bin RENAME ${BLOBS_INSTALL_NAME})

install(FILES ${res}/qoravex-blobs.xml DESTINATION share/xscreensaver/config)
install(FILES ${res}/qoravex-blobs.svg DESTINATION share/icons/hicolor/scalable/apps)

set(VERSION ${PROJECT_VERSION})
configure_file(${res}/qoravex-blobs.6 ${staged}/qoravex-blobs.6 @ONLY)
install(FILES ${staged}/qoravex-blobs.6 DESTINATION share/man/man6)

install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION share/doc/qoravex-blobs RENAME copyright)

# The desktop entry names the saver by its absolute path, known only when installing (the
# package installs with another prefix than the build's).
install(CODE "
  set(saver \"\${CMAKE_INSTALL_PREFIX}/libexec/xscreensaver/${BLOBS_INSTALL_NAME}\")
  set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/screensavers/qoravex-blobs.desktop\")
  file(READ \"${res}/qoravex-blobs.desktop.in\" entry)
  string(REPLACE \"@SAVER@\" \"\${saver}\" entry \"\${entry}\")
  message(STATUS \"Installing: \${target}\")
  file(WRITE \"\${target}\" \"\${entry}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${target}\")
")

# cpack -G DEB: qoravex-blobs_<version>_amd64.deb, libraries found from the binary.
set(CPACK_PACKAGE_NAME qoravex-blobs)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Qoravex)
set(CPACK_PACKAGE_CONTACT "Qoravex <blobs@qoravex.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Qoravex Blobs Screen Saver: blobs that flow together like liquid")
set(CPACK_PACKAGE_DESCRIPTION
  "Five coloured blobs drift across the screen and flow together like liquid, lit through
shaders with one of four colour schemes; pictures of your own can cross-fade behind them.
Runs under XScreenSaver (qoravex-blobs) or on its own; OpenGL 3.3 through EGL.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The EGL loader the binary links (libegl1 -> libegl-mesa0) needs the Mesa drivers; the error
# screen and the dialog draw text with a font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-dejavu")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
include(CPack)

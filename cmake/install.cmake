# Installed layout (cmake --install build --prefix P, and the Debian package with P = /usr):
#   P/lib/qoravex-blobs/Blobs.scr, DRVResource.dat   the program and its archive
#   P/libexec/xscreensaver/qoravex-blobs              XScreenSaver's name for it (a symlink)
#   P/bin/qoravex-blobs                               the same on the PATH (--configure, --help)
#   BLOBS_XSCREENSAVER_CONFIG_DIR/qoravex-blobs.xml   its page in XScreenSaver's settings tool
#   P/share/applications/screensavers/qoravex-blobs.desktop   for MATE's and Xfce's savers
#   P/share/applications/qoravex-blobs-settings.desktop       the dialog, in the settings menus
#   P/share/icons/hicolor/scalable/apps/qoravex-blobs.svg, and as PNG in
#   P/share/icons/hicolor/NxN/apps/qoravex-blobs.png  for N = 16, 22, 24, 32, 48, 64, 128, 256
#   P/share/metainfo/com.qoravex.Blobs.metainfo.xml   AppStream: what software centres list
#   P/share/man/man6/qoravex-blobs.6.gz
#   P/share/doc/qoravex-blobs/copyright, changelog.gz the licence and the versions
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

# XScreenSaver's settings tool reads descriptions from this one folder only, whatever the
# prefix; a relative value is taken under the prefix (for a prefix of one's own, such as
# ~/.local, where the tool will not look).
set(BLOBS_XSCREENSAVER_CONFIG_DIR /usr/share/xscreensaver/config CACHE STRING
    "Folder for the saver's page in XScreenSaver's settings tool")
install(FILES ${res}/qoravex-blobs.xml DESTINATION ${BLOBS_XSCREENSAVER_CONFIG_DIR})
install(FILES ${res}/qoravex-blobs.svg DESTINATION share/icons/hicolor/scalable/apps)
# The same icon as PNG in the usual hicolor sizes, rendered from the SVG at build time: menus
# and panels without an SVG loader (a lean system has none) show these.
find_program(BLOBS_RSVG_CONVERT rsvg-convert REQUIRED)
foreach(size 16 22 24 32 48 64 128 256)
  set(icon ${staged}/icons/${size}x${size}/qoravex-blobs.png)
  add_custom_command(OUTPUT ${icon}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}/icons/${size}x${size}
                     COMMAND ${BLOBS_RSVG_CONVERT} -w ${size} -h ${size} -o ${icon}
                             ${res}/qoravex-blobs.svg
                     DEPENDS ${res}/qoravex-blobs.svg VERBATIM)
  list(APPEND png_icons ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(png_icons ALL DEPENDS ${png_icons})
# What software centres list (AppStream); its id names the file.
install(FILES ${res}/qoravex-blobs.metainfo.xml DESTINATION share/metainfo
        RENAME com.qoravex.Blobs.metainfo.xml)

# The man page and the changelog, compressed as Debian's policy asks (gzip -n: no name or
# time stamp, so the package is reproducible).
set(VERSION ${PROJECT_VERSION})
configure_file(${res}/qoravex-blobs.6 ${staged}/qoravex-blobs.6 @ONLY)
configure_file(${res}/changelog ${staged}/changelog @ONLY)
foreach(doc qoravex-blobs.6 changelog)
  add_custom_command(OUTPUT ${staged}/${doc}.gz
                     COMMAND gzip -9nc ${staged}/${doc} > ${staged}/${doc}.gz
                     DEPENDS ${staged}/${doc} VERBATIM)
  list(APPEND compressed_docs ${staged}/${doc}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})
install(FILES ${staged}/qoravex-blobs.6.gz DESTINATION share/man/man6)
install(FILES ${staged}/changelog.gz DESTINATION share/doc/qoravex-blobs)

install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION share/doc/qoravex-blobs RENAME copyright)

# The desktop entries name the program by its absolute path, known only when installing (the
# package installs with another prefix than the build's): the saver for screen-saver managers,
# and the configuration dialog for the desktop's settings menus.
install(CODE "
  set(saver \"\${CMAKE_INSTALL_PREFIX}/libexec/xscreensaver/${BLOBS_INSTALL_NAME}\")
  set(program \"\${CMAKE_INSTALL_PREFIX}/bin/${BLOBS_INSTALL_NAME}\")
  foreach(entry_name screensavers/qoravex-blobs qoravex-blobs-settings)
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/\${entry_name}.desktop\")
    get_filename_component(source \"\${entry_name}\" NAME)
    file(READ \"${res}/\${source}.desktop.in\" entry)
    string(REPLACE \"@SAVER@\" \"\${saver}\" entry \"\${entry}\")
    string(REPLACE \"@PROGRAM@\" \"\${program}\" entry \"\${entry}\")
    message(STATUS \"Installing: \${target}\")
    file(WRITE \"\${target}\" \"\${entry}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${target}\")
  endforeach()
")

# cpack -G DEB: qoravex-blobs_<version>_amd64.deb, libraries found from the binary.
set(CPACK_PACKAGE_NAME qoravex-blobs)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Qoravex)
set(CPACK_PACKAGE_CONTACT "Qoravex <blobs@qoravex.invalid>")
# Debian's limits: a synopsis under 80 characters, description lines under 80.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen saver of coloured blobs that flow together like liquid")
set(CPACK_PACKAGE_DESCRIPTION
  "Five coloured blobs drift across the screen and flow together like liquid,
lit through shaders with one of four colour schemes; pictures of your own
can cross-fade behind them. Runs under XScreenSaver (qoravex-blobs) or
MATE's screen saver; its settings dialog is in the desktop's settings menu.
XScreenSaver lists it once that dialog's OK has been pressed: the dialog adds
it to the user's list of display modes and says so.
Draws with OpenGL 3.3 through EGL.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# With CPACK_SET_DESTDIR the package installs with this prefix (under its staging folder).
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Absolute install destinations (XScreenSaver's description folder) land in the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The binary links only libepoxy, which opens the GL libraries at run time, so the computed
# dependencies miss them: the EGL loader libEGL.so.1 (libegl1) with Mesa's EGL vendor
# library, the OpenGL dispatch library libOpenGL.so.0 (or libGL.so.1, which libepoxy falls
# back to) and Mesa's drivers, llvmpipe among them. The error screen and the dialog draw
# text with a font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libegl-mesa0, libopengl0 | libgl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-dejavu")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
include(CPack)

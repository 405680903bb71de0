# blobs_wayland_protocol(<target> <xml>): generates the client header and glue code of one
# Wayland protocol with wayland-scanner and adds them to <target> (its binary folder joins the
# target's include path). The protocol files come from Debian packages at build time:
# wayland-protocols, and librust-wayland-protocols-dev for the wlr protocols.
find_package(PkgConfig REQUIRED)
pkg_get_variable(BLOBS_WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(BLOBS_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT BLOBS_WLR_PROTOCOLS_DIR)
  file(GLOB wlr_dirs /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable)
  list(SORT wlr_dirs)
  list(POP_BACK wlr_dirs wlr_dir)
  set(BLOBS_WLR_PROTOCOLS_DIR "${wlr_dir}" CACHE PATH
      "Folder of wlr-layer-shell-unstable-v1.xml (librust-wayland-protocols-dev)")
endif()
if(NOT EXISTS "${BLOBS_WLR_PROTOCOLS_DIR}/wlr-layer-shell-unstable-v1.xml")
  message(FATAL_ERROR "wlr-layer-shell-unstable-v1.xml not found: install "
                      "librust-wayland-protocols-dev or set BLOBS_WLR_PROTOCOLS_DIR")
endif()

function(blobs_wayland_protocol target xml)
  get_filename_component(name ${xml} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
  add_custom_command(
    OUTPUT ${out}/${name}-client-protocol.h ${out}/${name}-protocol.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${BLOBS_WAYLAND_SCANNER} client-header ${xml} ${out}/${name}-client-protocol.h
    # A C header: layer-shell names an argument 'namespace', a C++ keyword.
    COMMAND sed -i "s/\\bnamespace\\b/name_space/g" ${out}/${name}-client-protocol.h
    COMMAND ${BLOBS_WAYLAND_SCANNER} private-code ${xml} ${out}/${name}-protocol.c
    DEPENDS ${xml} VERBATIM)
  target_sources(${target} PRIVATE ${out}/${name}-client-protocol.h ${out}/${name}-protocol.c)
  target_include_directories(${target} PRIVATE ${out})
endfunction()

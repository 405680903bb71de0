# The Windows build: Blobs.scr and its tests, cross-built with mingw-w64
# (cmake/toolchain-mingw64.cmake) and tested under Wine. Included by the top-level
# CMakeLists.txt when the target system is Windows, in place of the Linux build.
#
# DRVResource.dat is made by the packer, a program of the build machine: BLOBS_HOST_PACKER
# names it (scripts/build_windows.sh builds it natively first).

set(BLOBS_HOST_PACKER "" CACHE FILEPATH "The packer built for the build machine")

enable_language(RC)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)  # Debian's libz-mingw-w64-dev
find_package(Python3 REQUIRED COMPONENTS Interpreter)  # the icon, the end-to-end tests

configure_file(src/build_config.h.in ${CMAKE_BINARY_DIR}/generated/build_config.h @ONLY)
set(BLOBS_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)
set(BLOBS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# The libraries, lowest layer first, as in the Linux build: 'platform' (the contracts and
# portable pieces) with the Windows 'platform_os' (Win32, WGL, GDI+, the registry, files, the
# log, the screen-saver host), then the portable folders.
add_subdirectory(src/platform)
add_subdirectory(src/draw2d)
add_subdirectory(src/shell)
add_subdirectory(src/resources)
add_subdirectory(src/gfx)
add_subdirectory(src/settings)
add_subdirectory(src/blobs)
add_subdirectory(src/hwcheck)

# The configuration dialog: its commands (src/config) and its Win32 side (src/config/win32,
# templates 101 and 102 and the banner, bitmap 105).
add_subdirectory(src/config)

# Blobs.scr: a GUI program with the wide entry (wWinMain), the runtime linked in statically
# (toolchain file), beside DRVResource.dat. Its resources: res/win32/blobs.rc.
add_subdirectory(res/win32)
add_executable(Blobs.scr WIN32 src/app/win32/main.cpp ${BLOBS_WIN32_RESOURCES})
target_link_libraries(Blobs.scr PRIVATE config_win32_mode config_win32_resources shell platform
  shell_core platform_os)
target_link_options(Blobs.scr PRIVATE -municode)
target_include_directories(Blobs.scr PRIVATE ${BLOBS_WIN32_RESOURCE_INCLUDES})
add_dependencies(Blobs.scr blobs_icon)
set_target_properties(Blobs.scr PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BLOBS_PRODUCT_DIR}
  OUTPUT_NAME Blobs SUFFIX .scr)

# The resource archive beside the program, made by the packer of the build machine.
if(BLOBS_HOST_PACKER)
  add_subdirectory(archive)
endif()

# The setup program and the portable zip, and their test.
include(cmake/windows_setup.cmake)

# ---------------------------------------------------------------------------------------------
# Tests, run under Wine in a prefix of their own (scripts/wine_prefix.sh), made fresh by the
# test run and removed after it.

enable_testing()

# GoogleTest from Debian's sources, built with the cross compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(BLOBS_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
set(BLOBS_WINE_PREFIX_SCRIPT ${CMAKE_SOURCE_DIR}/scripts/wine_prefix.sh)
add_test(NAME wine_prefix_create COMMAND ${BLOBS_WINE_PREFIX_SCRIPT} create ${BLOBS_WINE_DIR})
set_tests_properties(wine_prefix_create PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
add_test(NAME wine_prefix_stop COMMAND ${BLOBS_WINE_PREFIX_SCRIPT} stop ${BLOBS_WINE_DIR})
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine)

# blobs_add_wine_test(<name> SOURCES ... LIBS ...): one GoogleTest program, run whole under Wine.
function(blobs_add_wine_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    BLOBS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BLOBS_PRODUCT_DIR="${BLOBS_PRODUCT_DIR}")
  add_test(NAME ${name}
    COMMAND ${BLOBS_WINE_PREFIX_SCRIPT} wine ${BLOBS_WINE_DIR} $<TARGET_FILE:${name}>)
  # One at a time: they share the prefix, its wineserver and its display.
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine LABELS windows
    TIMEOUT ${T_TIMEOUT} RUN_SERIAL TRUE)
endfunction()

blobs_add_wine_test(win32_host_test
  SOURCES tests/unit/platform/saver_command_line_test.cpp
          tests/unit/platform/retrace_judge_test.cpp
          tests/win32/host/wgl_surface_test.cpp
  LIBS platform_os)

# End to end: the host with a saver that draws one colour, under Wine on the prefix's Xvfb.
add_executable(host_test_saver WIN32 tests/win32/host/host_test_saver.cpp)
target_link_libraries(host_test_saver PRIVATE platform_os)
target_link_options(host_test_saver PRIVATE -municode)
add_executable(test_parent_window WIN32 tests/win32/host/test_parent_window.cpp)
target_link_options(test_parent_window PRIVATE -municode)
add_test(NAME win32_host_e2e
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/win32/host/host_e2e_test.py)
# What every end-to-end test under Wine is told: the prefix, the X harness, the test parent.
set(BLOBS_WINE_E2E_ENVIRONMENT
  "BLOBS_WINE_DIR=${BLOBS_WINE_DIR}"
  "BLOBS_WINE_PREFIX_SCRIPT=${BLOBS_WINE_PREFIX_SCRIPT}"
  "BLOBS_E2E_HARNESS=${CMAKE_SOURCE_DIR}/tests/e2e"
  "BLOBS_TEST_PARENT=$<TARGET_FILE:test_parent_window>")
set_tests_properties(win32_host_e2e PROPERTIES FIXTURES_REQUIRED wine LABELS windows
  TIMEOUT 900 RUN_SERIAL TRUE
  ENVIRONMENT "${BLOBS_WINE_E2E_ENVIRONMENT};BLOBS_HOST_SAVER=$<TARGET_FILE:host_test_saver>")

# End to end: Blobs.scr itself (full screen, preview, the error screen in the registry's
# language, the user's pictures). Its screenshots are kept in the build folder to be looked at.
add_test(NAME win32_saver_e2e
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/win32/saver/saver_e2e_test.py)
set_tests_properties(win32_saver_e2e PROPERTIES FIXTURES_REQUIRED wine LABELS windows
  TIMEOUT 900 RUN_SERIAL TRUE
  ENVIRONMENT "${BLOBS_WINE_E2E_ENVIRONMENT};BLOBS_PRODUCT_DIR=${BLOBS_PRODUCT_DIR};BLOBS_SOURCE_DIR=${CMAKE_SOURCE_DIR};BLOBS_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)

# The Windows services (GDI+, registry, files, log) and their unit tests under Wine.
add_subdirectory(tests/unit/win32)

# The configuration dialog: unit tables of what only the Win32 side decides, and end to end with
# Blobs.scr, driven with xdotool under Wine (dialog_helper reads the dialog from inside the
# prefix; the Linux build's x_test_client drops files and closes windows as a desktop does).
blobs_add_wine_test(win32_config_test
  SOURCES tests/win32/config/config_win32_test.cpp
  LIBS config_win32 platform_os)
add_executable(dialog_helper WIN32 tests/win32/config/dialog_helper.cpp)
target_link_options(dialog_helper PRIVATE -municode)
set(BLOBS_HOST_X_TEST_CLIENT "" CACHE FILEPATH "x_test_client of the build machine's build")
add_test(NAME win32_config_e2e
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/win32/config/config_e2e_test.py)
set_tests_properties(win32_config_e2e PROPERTIES FIXTURES_REQUIRED wine LABELS windows
  TIMEOUT 1500 RUN_SERIAL TRUE
  ENVIRONMENT "${BLOBS_WINE_E2E_ENVIRONMENT};BLOBS_PRODUCT_DIR=${BLOBS_PRODUCT_DIR};BLOBS_DIALOG_HELPER=$<TARGET_FILE:dialog_helper>;BLOBS_X_TEST_CLIENT=${BLOBS_HOST_X_TEST_CLIENT};BLOBS_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")

# The Windows build: Blobs.scr and its tests, cross-built with mingw-w64
# (cmake/toolchain-mingw64.cmake) and tested under Wine. Included by the top-level
# CMakeLists.txt when the target system is Windows, in place of the Linux build.
#
# DRVResource.dat is made by the packer, a program of the build machine: BLOBS_HOST_PACKER
# names it (scripts/build_windows.sh builds it natively first).

set(BLOBS_HOST_PACKER "" CACHE FILEPATH "The packer built for the build machine")

enable_language(RC)  # the program's resources (windres)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)  # Debian's libz-mingw-w64-dev

configure_file(src/build_config.h.in ${CMAKE_BINARY_DIR}/generated/build_config.h @ONLY)
set(BLOBS_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)
set(BLOBS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# 'platform' (the contracts and portable pieces) and the Windows 'platform_os' (Win32, GDI+,
# the registry, files, the log).
add_subdirectory(src/platform)

# The screen-saver host, the WGL surface and the GL loader. They join platform_os, with the
# graphics layer's seam over WGL (platform/win32/wgl_connection.cpp), once the graphics layer
# builds for Windows.
add_library(platform_win32_host STATIC
  src/gfx/present_schedule.cpp
  src/platform/win32/screensaver_host.cpp
  src/platform/win32/wgl_surface.cpp
  src/platform/win32/refresh_pacer.cpp
  src/platform/win32/gl_loader.cpp)
target_include_directories(platform_win32_host PUBLIC ${BLOBS_SOURCE_ROOT} ${BLOBS_GENERATED_DIR})
target_link_libraries(platform_win32_host PUBLIC platform opengl32 gdi32 user32 Threads::Threads)

# The configuration dialog and what it stands on: the 2-D canvas's contracts, the text table,
# the settings store, the dialog's commands, and its Win32 controls (src/config/win32).
if(NOT TARGET draw2d)
  add_subdirectory(src/draw2d)
endif()
if(NOT TARGET resources)
  add_subdirectory(src/resources)
endif()
if(NOT TARGET settings)
  add_subdirectory(src/settings)
endif()
if(NOT TARGET config)
  add_subdirectory(src/config)
endif()

# The resource archive beside the program, made by the packer of the build machine.
if(BLOBS_HOST_PACKER)
  add_subdirectory(archive)
endif()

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
  LIBS platform_win32_host)

# End to end: the host with a saver that draws one colour, under Wine on the prefix's Xvfb.
add_executable(host_test_saver WIN32 tests/win32/host/host_test_saver.cpp)
target_link_libraries(host_test_saver PRIVATE platform_win32_host)
target_link_options(host_test_saver PRIVATE -municode)
add_executable(test_parent_window WIN32 tests/win32/host/test_parent_window.cpp)
target_link_options(test_parent_window PRIVATE -municode)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME win32_host_e2e
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/win32/host/host_e2e_test.py)
set_tests_properties(win32_host_e2e PROPERTIES FIXTURES_REQUIRED wine LABELS windows
  TIMEOUT 900 RUN_SERIAL TRUE
  ENVIRONMENT "BLOBS_WINE_DIR=${BLOBS_WINE_DIR};BLOBS_WINE_PREFIX_SCRIPT=${BLOBS_WINE_PREFIX_SCRIPT};BLOBS_HOST_SAVER=$<TARGET_FILE:host_test_saver>;BLOBS_TEST_PARENT=$<TARGET_FILE:test_parent_window>;BLOBS_E2E_HARNESS=${CMAKE_SOURCE_DIR}/tests/e2e")

# The Windows services (GDI+, registry, files, log) and their unit tests under Wine.
add_subdirectory(tests/unit/win32)

# The configuration dialog: unit tables of what only the Win32 side decides, and end to end in
# a program of its own (the dialog through the host, its preview one colour), driven with
# xdotool under Wine.
blobs_add_wine_test(win32_config_test
  SOURCES tests/win32/config/config_win32_test.cpp
  LIBS config_win32 platform_os)
add_executable(config_dialog_app WIN32 tests/win32/config/config_dialog_app.cpp
  ${CMAKE_SOURCE_DIR}/res/win32/manifest.rc)
target_link_libraries(config_dialog_app PRIVATE config_win32 config_win32_resources
  platform_win32_host platform_os)
target_link_options(config_dialog_app PRIVATE -municode)
set_source_files_properties(${CMAKE_SOURCE_DIR}/res/win32/manifest.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/res/win32/blobs.manifest)
target_include_directories(config_dialog_app PRIVATE ${CMAKE_SOURCE_DIR}/res/win32)
add_executable(dialog_helper WIN32 tests/win32/config/dialog_helper.cpp)
target_link_options(dialog_helper PRIVATE -municode)
# The Linux build's x_test_client drops files and closes windows as a desktop does.
set(BLOBS_HOST_X_TEST_CLIENT "" CACHE FILEPATH "x_test_client of the build machine's build")
add_test(NAME win32_config_e2e
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/win32/config/config_e2e_test.py)
set_tests_properties(win32_config_e2e PROPERTIES FIXTURES_REQUIRED wine LABELS windows
  TIMEOUT 1200 RUN_SERIAL TRUE
  ENVIRONMENT "BLOBS_WINE_DIR=${BLOBS_WINE_DIR};BLOBS_WINE_PREFIX_SCRIPT=${BLOBS_WINE_PREFIX_SCRIPT};BLOBS_CONFIG_APP=$<TARGET_FILE:config_dialog_app>;BLOBS_DIALOG_HELPER=$<TARGET_FILE:dialog_helper>;BLOBS_TEST_PARENT=$<TARGET_FILE:test_parent_window>;BLOBS_ARCHIVE=${BLOBS_PRODUCT_DIR}/DRVResource.dat;BLOBS_X_TEST_CLIENT=${BLOBS_HOST_X_TEST_CLIENT};BLOBS_E2E_HARNESS=${CMAKE_SOURCE_DIR}/tests/e2e")

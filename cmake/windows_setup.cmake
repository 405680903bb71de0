# What a Windows user downloads, made from Blobs.scr and DRVResource.dat by the Windows build:
#
#   qoravex-blobs-<version>-setup.exe     the setup program (NSIS: res/win32/setup/)
#   qoravex-blobs-<version>-portable.zip  Blobs.scr, DRVResource.dat, LICENSE.txt, README.txt
#
# Both land in the build folder (target windows_packages, part of the default build).

find_program(BLOBS_MAKENSIS makensis)
if(NOT BLOBS_MAKENSIS)
  message(FATAL_ERROR "makensis not found: install Debian's nsis (scripts/deps.sh)")
endif()

set(BLOBS_SETUP_EXE ${CMAKE_BINARY_DIR}/qoravex-blobs-${PROJECT_VERSION}-setup.exe)
set(BLOBS_PORTABLE_ZIP ${CMAKE_BINARY_DIR}/qoravex-blobs-${PROJECT_VERSION}-portable.zip)
set(setup_source ${CMAKE_SOURCE_DIR}/res/win32/setup)

# The files as they are packed; the text files a Windows user opens with Windows line ends.
set(BLOBS_VERSION ${PROJECT_VERSION})
set(setup_files ${CMAKE_BINARY_DIR}/setup)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${setup_files}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${setup_source}/README.txt.in ${setup_files}/README.txt @ONLY NEWLINE_STYLE CRLF)

# Called once the whole project has been read, when Blobs.scr is defined.
function(blobs_windows_packages)
  set(program_target Blobs.scr)
  if(NOT TARGET ${program_target} OR NOT TARGET resource_archive)
    message(STATUS "No Blobs.scr or DRVResource.dat in this build: no setup program, no zip")
    return()
  endif()
  # The program as users get it: without the debugging information of the build's copy
  # (about a twentieth of its size).
  set(program ${setup_files}/Blobs.scr)
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_STRIP} -o ${program} $<TARGET_FILE:${program_target}>
    DEPENDS ${program_target}
    COMMENT "Stripping Blobs.scr for the setup program and the zip"
    VERBATIM)
  set(archive ${BLOBS_PRODUCT_DIR}/DRVResource.dat)
  set(script ${setup_source}/blobs_setup.nsi)
  set(icon ${CMAKE_BINARY_DIR}/res/win32/blobs.ico)  # res/win32: the program's icon

  # -WX: a warning of makensis fails the build, as the compilers' do.
  add_custom_command(OUTPUT ${BLOBS_SETUP_EXE}
    COMMAND ${BLOBS_MAKENSIS} -V2 -WX -DVERSION=${PROJECT_VERSION} -DPROGRAM=${program}
            -DARCHIVE=${archive} -DLICENCE=${setup_files}/LICENSE.txt -DICON=${icon}
            -DOUTFILE=${BLOBS_SETUP_EXE} ${script}
    DEPENDS ${program} resource_archive blobs_icon ${archive} ${icon} ${script}
            ${setup_files}/LICENSE.txt
    COMMENT "Making qoravex-blobs-${PROJECT_VERSION}-setup.exe"
    VERBATIM)

  # The zip's files at its top level, under the names a user sees.
  set(stage ${CMAKE_BINARY_DIR}/portable)
  set(zip_files Blobs.scr DRVResource.dat LICENSE.txt README.txt)
  add_custom_command(OUTPUT ${BLOBS_PORTABLE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy ${program} ${archive} ${setup_files}/LICENSE.txt
            ${setup_files}/README.txt ${stage}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${BLOBS_PORTABLE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
            ${CMAKE_COMMAND} -E tar cf ${BLOBS_PORTABLE_ZIP} --format=zip -- ${zip_files}
    DEPENDS ${program} resource_archive ${archive} ${setup_files}/LICENSE.txt
            ${setup_files}/README.txt
    COMMENT "Making qoravex-blobs-${PROJECT_VERSION}-portable.zip"
    VERBATIM)

  add_custom_target(windows_packages ALL DEPENDS ${BLOBS_SETUP_EXE} ${BLOBS_PORTABLE_ZIP})

  # Under Wine, in a prefix of its own made fresh by the test (the files and keys it checks
  # are the whole prefix's), and the zip's content.
  add_test(NAME win32_setup_e2e
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/win32/setup/setup_e2e_test.py)
  set_tests_properties(win32_setup_e2e PROPERTIES LABELS windows TIMEOUT 1200 RUN_SERIAL TRUE
    ENVIRONMENT "BLOBS_WINE_DIR=${CMAKE_BINARY_DIR}/wine-setup;BLOBS_WINE_PREFIX_SCRIPT=${CMAKE_SOURCE_DIR}/scripts/wine_prefix.sh;BLOBS_E2E_HARNESS=${CMAKE_SOURCE_DIR}/tests/e2e;BLOBS_SETUP_EXE=${BLOBS_SETUP_EXE};BLOBS_PORTABLE_ZIP=${BLOBS_PORTABLE_ZIP};BLOBS_SETUP_PROGRAM=${program};BLOBS_PRODUCT_DIR=${BLOBS_PRODUCT_DIR};BLOBS_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL blobs_windows_packages)

# What a Windows user downloads, made from Blobs.scr and DRVResource.dat by the Windows build:
#
#   qoravex-blobs-<version>-setup.exe     the setup program (NSIS: res/win32/setup/)
#   qoravex-blobs-<version>-portable.zip  Blobs.scr, DRVResource.dat, LICENSE.txt, README.txt
#
# Both land in the build folder (target windows_packages, part of the default build). Included
# once Blobs.scr and DRVResource.dat are defined.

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

set(program_target Blobs.scr)
# The program as it goes into both: stripped (the tests read it too).
set(BLOBS_SETUP_PROGRAM ${setup_files}/Blobs.scr)
if(NOT TARGET resource_archive)
  message(STATUS "No DRVResource.dat in this build: no setup program, no zip")
else()
  # The program as users get it: without the debugging information of the build's copy
  # (about a twentieth of its size).
  add_custom_command(OUTPUT ${BLOBS_SETUP_PROGRAM}
    COMMAND ${CMAKE_STRIP} -o ${BLOBS_SETUP_PROGRAM} $<TARGET_FILE:${program_target}>
    DEPENDS ${program_target}
    COMMENT "Stripping Blobs.scr for the setup program and the zip"
    VERBATIM)
  set(archive ${BLOBS_PRODUCT_DIR}/DRVResource.dat)
  set(script ${setup_source}/blobs_setup.nsi)
  set(icon ${CMAKE_BINARY_DIR}/res/win32/blobs.ico)  # res/win32: the program's icon

  # -WX: a warning of makensis fails the build, as the compilers' do.
  add_custom_command(OUTPUT ${BLOBS_SETUP_EXE}
    COMMAND ${BLOBS_MAKENSIS} -V2 -WX -DVERSION=${PROJECT_VERSION} -DPROGRAM=${BLOBS_SETUP_PROGRAM}
            -DARCHIVE=${archive} -DLICENCE=${setup_files}/LICENSE.txt -DICON=${icon}
            -DOUTFILE=${BLOBS_SETUP_EXE} ${script}
    DEPENDS ${BLOBS_SETUP_PROGRAM} resource_archive blobs_icon ${archive} ${icon} ${script}
            ${setup_files}/LICENSE.txt
    COMMENT "Making qoravex-blobs-${PROJECT_VERSION}-setup.exe"
    VERBATIM)

  # The zip's files at its top level, under the names a user sees.
  set(stage ${CMAKE_BINARY_DIR}/portable)
  set(zip_files Blobs.scr DRVResource.dat LICENSE.txt README.txt)
  add_custom_command(OUTPUT ${BLOBS_PORTABLE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy ${BLOBS_SETUP_PROGRAM} ${archive} ${setup_files}/LICENSE.txt
            ${setup_files}/README.txt ${stage}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${BLOBS_PORTABLE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
            ${CMAKE_COMMAND} -E tar cf ${BLOBS_PORTABLE_ZIP} --format=zip -- ${zip_files}
    DEPENDS ${BLOBS_SETUP_PROGRAM} resource_archive ${archive} ${setup_files}/LICENSE.txt
            ${setup_files}/README.txt
    COMMENT "Making qoravex-blobs-${PROJECT_VERSION}-portable.zip"
    VERBATIM)

  add_custom_target(windows_packages ALL DEPENDS ${BLOBS_SETUP_EXE} ${BLOBS_PORTABLE_ZIP})
endif()

# The program's version, 1.0.<commits>: the number of commits of the source's git history, so
# that every change a user can install has a higher version than the one before (apt and the
# Windows setup refuse or mistake an upgrade of the same version). It becomes the project's
# version, which --version, the Debian package, the man page and the Windows version resource
# and setup take.
#
# Without git history (a source tarball), a file "VERSION" at the top of the source holding
# the version stands in; without that either, 1.0.0, with a warning. A shallow clone has only
# part of the history, so its count would be too low and older than what it was cloned from:
# it is treated like a tarball (VERSION, else 1.0.0 with a warning that names the cure).
#
# The version and the commit it was counted from are written to <build>/version.txt, so that
# a test can check what one build made against that commit, whatever the source holds now.
set(BLOBS_VERSION_BASE 1.0)
set(blobs_version "")
set(blobs_version_commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_CURRENT_SOURCE_DIR} rev-parse
                          --is-shallow-repository HEAD
                  OUTPUT_VARIABLE blobs_git_state OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE blobs_git_result ERROR_QUIET)
  string(REPLACE "\n" ";" blobs_git_state "${blobs_git_state}")
  list(LENGTH blobs_git_state blobs_git_count)
  if(blobs_git_result EQUAL 0 AND blobs_git_count EQUAL 2)
    list(GET blobs_git_state 0 blobs_git_shallow)
    list(GET blobs_git_state 1 blobs_version_commit)
  endif()
  if(blobs_git_shallow STREQUAL "true")
    message(WARNING "A shallow clone does not hold the whole history, so its commit count is "
                    "not the version: fetch it whole (git fetch --unshallow) for the real one")
  elseif(blobs_version_commit)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_CURRENT_SOURCE_DIR} rev-list --count
                            ${blobs_version_commit}
                    OUTPUT_VARIABLE blobs_commits OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE blobs_git_result ERROR_QUIET)
    if(blobs_git_result EQUAL 0 AND blobs_commits MATCHES "^[0-9]+$")
      set(blobs_version ${BLOBS_VERSION_BASE}.${blobs_commits})
    endif()
  endif()
  # A new commit, checkout or merge makes the build configure again, so the version never
  # lags behind the source: HEAD, its reflog (written by every move of HEAD, also when the
  # branch's ref is packed and its loose file appears only later), the branch's ref.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_CURRENT_SOURCE_DIR} rev-parse
                          --absolute-git-dir --git-common-dir --symbolic-full-name HEAD
                  OUTPUT_VARIABLE blobs_git_paths OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" blobs_git_paths "${blobs_git_paths}")
  list(LENGTH blobs_git_paths blobs_git_count)
  if(blobs_git_count EQUAL 3)
    list(GET blobs_git_paths 0 blobs_git_dir)
    list(GET blobs_git_paths 1 blobs_common_dir)
    list(GET blobs_git_paths 2 blobs_ref)
    get_filename_component(blobs_common_dir ${blobs_common_dir} ABSOLUTE
                           BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(watched ${blobs_git_dir}/HEAD ${blobs_git_dir}/logs/HEAD
                    ${blobs_common_dir}/${blobs_ref} ${blobs_common_dir}/packed-refs
                    ${blobs_common_dir}/shallow)
      if(EXISTS ${watched})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${watched})
      endif()
    endforeach()
  endif()
endif()
if(NOT blobs_version AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/VERSION)
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/VERSION blobs_version LIMIT_COUNT 1
       REGEX "^[0-9]+\\.[0-9]+\\.[0-9]+$")
endif()
if(NOT blobs_version)
  message(WARNING "No whole git history and no VERSION file: the version is "
                  "${BLOBS_VERSION_BASE}.0")
  set(blobs_version ${BLOBS_VERSION_BASE}.0)
endif()
if(NOT blobs_git_shallow STREQUAL "false")
  set(blobs_version_commit "")  # the version was not counted from a commit
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/version.txt
     CONTENT "${blobs_version}\n${blobs_version_commit}\n")

# The program's version, 1.0.<commits>: the number of commits of the source's git history, so
# that every change a user can install has a higher version than the one before (apt and the
# Windows setup refuse or mistake an upgrade of the same version). It becomes the project's
# version, which --version, the Debian package, the man page and the Windows version resource
# and setup take.
#
# Without git history (a source tarball), a file "VERSION" at the top of the source holding
# the version stands in; without that either, 1.0.0, with a warning.
set(BLOBS_VERSION_BASE 1.0)
set(blobs_version "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_CURRENT_SOURCE_DIR} rev-list --count HEAD
                  OUTPUT_VARIABLE blobs_commits OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE blobs_git_result ERROR_QUIET)
  if(blobs_git_result EQUAL 0 AND blobs_commits MATCHES "^[0-9]+$")
    set(blobs_version ${BLOBS_VERSION_BASE}.${blobs_commits})
    # A new commit makes the build configure again, so the version never lags behind.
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
      foreach(watched ${blobs_git_dir}/HEAD ${blobs_common_dir}/${blobs_ref}
                      ${blobs_common_dir}/packed-refs)
        if(EXISTS ${watched})
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${watched})
        endif()
      endforeach()
    endif()
  endif()
endif()
if(NOT blobs_version AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/VERSION)
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/VERSION blobs_version LIMIT_COUNT 1
       REGEX "^[0-9]+\\.[0-9]+\\.[0-9]+$")
endif()
if(NOT blobs_version)
  message(WARNING "No git history and no VERSION file: the version is ${BLOBS_VERSION_BASE}.0")
  set(blobs_version ${BLOBS_VERSION_BASE}.0)
endif()

# blobs_add_e2e_test(<name> SCRIPT <file.py> [SERIAL])
# Registers every "def test_..." method of a Python unittest script as its own CTest test
# (label e2e), so CTest can run them in parallel. SERIAL runs each case alone: the saver's
# start-up test judges the machine by its frame rate, which other tests running beside it
# would lower. The script finds the harness (xvfb_run.py)
# on PYTHONPATH, the product in BLOBS_PRODUCT_DIR and the build in BLOBS_BINARY_DIR.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(blobs_add_e2e_test name)
  cmake_parse_arguments(T "SERIAL" "SCRIPT;TIMEOUT" "" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(script ${CMAKE_CURRENT_SOURCE_DIR}/${T_SCRIPT})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  file(STRINGS ${script} lines REGEX "^    def test_[A-Za-z0-9_]+")
  foreach(line ${lines})
    string(REGEX REPLACE "^    def (test_[A-Za-z0-9_]+).*" "\\1" case "${line}")
    get_filename_component(module ${script} NAME_WE)
    add_test(NAME ${name}.${case}
      COMMAND ${Python3_EXECUTABLE} -m unittest -v -k "*.${case}" ${module}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    blobs_test_environment(e2e sanitizer_env)
    set(test_env "PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/e2e" "BLOBS_PRODUCT_DIR=${BLOBS_PRODUCT_DIR}"
      "BLOBS_BINARY_DIR=${CMAKE_BINARY_DIR}" "BLOBS_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      "PYTHONDONTWRITEBYTECODE=1" ${sanitizer_env})
    set_tests_properties(${name}.${case} PROPERTIES
      LABELS e2e TIMEOUT ${T_TIMEOUT}
      RUN_SERIAL ${T_SERIAL}
      ENVIRONMENT "${test_env}")
  endforeach()
endfunction()

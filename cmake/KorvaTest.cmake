# korva_add_test(<name> LABEL <area> [<more labels>...] SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable per area piece, registered with CTest under its labels.
# The first label is the test folder's name, so `ctest -L <folder>` runs that
# folder; a test that also needs another area's set-up may add that area's label.
function(korva_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LABEL;SOURCES;LIBS" ${ARGN})
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  list(GET T_LABEL 0 _first)
  if(NOT _first STREQUAL _folder)
    message(FATAL_ERROR "${name}: its first label '${_first}' should be its folder's name '${_folder}'")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} korva_testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KORVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(_env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;KORVA_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp")
  if(NOTAS_SANITIZE)
    # Third-party leaks only; the programs a test starts inherit it.
    list(APPEND _env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABEL}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${_env}")
endfunction()

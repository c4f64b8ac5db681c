# Helpers shared by every directory of the build.

# Adds every directory below DIR that has a CMakeLists.txt, at any depth and
# in path order, so new areas join the build without editing a shared list.
# A CMakeLists.txt below DIR therefore never adds its own subdirectories.
function(touch_add_subdirs dir)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${base}/CMakeLists.txt)
  list(REMOVE_ITEM lists ${base}/CMakeLists.txt)
  list(SORT lists)
  foreach(list ${lists})
    get_filename_component(child ${list} DIRECTORY)
    add_subdirectory(${child})
  endforeach()
endfunction()

# touch_test(NAME SOURCES a.cpp b.cpp LIBS x y): one GoogleTest program,
# each case registered with CTest.
function(touch_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# touch_fuzz(NAME SOURCES a.cpp LIBS x): a libFuzzer target, run by CTest for
# TOUCH_FUZZ_RUNS inputs.
function(touch_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_test(NAME ${name} COMMAND ${name} -runs=${TOUCH_FUZZ_RUNS} -seed=1 -max_len=8192)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

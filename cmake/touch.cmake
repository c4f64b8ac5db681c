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

# touch_test(NAME [SERIAL] [TIMEOUT s] SOURCES a.cpp b.cpp LIBS x y): one
# GoogleTest program, each case registered with CTest; SERIAL cases run
# alone, for those that load the whole machine; TIMEOUT (120 s unless
# given) bounds each case.
function(touch_test name)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  include(GoogleTest)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  # A parameterised case is named by its suite's name generator, never by
  # the printed bytes of its parameter, which change from build to build.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${props})
endfunction()

# touch_fuzz(NAME SOURCES a.cpp LIBS x [RUNS n] [MAX_LEN bytes] [SEEDS dir]
#            [DICT file]):
# a libFuzzer target, run by CTest for RUNS inputs (default TOUCH_FUZZ_RUNS)
# of at most MAX_LEN bytes (default 8192), starting from the files in SEEDS
# (read only: the run writes nothing there), with the dictionary DICT.
function(touch_fuzz name)
  cmake_parse_arguments(F "" "RUNS;MAX_LEN;SEEDS;DICT" "SOURCES;LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS ${TOUCH_FUZZ_RUNS})
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 8192)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(seeds)
  if(F_SEEDS)
    file(GLOB seed_files CONFIGURE_DEPENDS ${F_SEEDS}/*)
    list(JOIN seed_files "," seed_list)
    set(seeds -seed_inputs=${seed_list})
  endif()
  if(F_DICT)
    list(APPEND seeds -dict=${F_DICT})
  endif()
  add_test(NAME ${name} COMMAND ${name} -runs=${F_RUNS} -seed=1 -max_len=${F_MAX_LEN} ${seeds})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# touch_fuzz_cov(COMPONENT...): each component's sources compiled again, with
# coverage instrumentation so a fuzzer is guided through them, as the object
# library COMPONENT_fuzz_cov with the component's own headers and options.
function(touch_fuzz_cov)
  foreach(comp ${ARGN})
    if(TARGET ${comp}_fuzz_cov)
      continue()
    endif()
    get_target_property(srcs ${comp} SOURCES)
    get_target_property(dir ${comp} SOURCE_DIR)
    list(TRANSFORM srcs PREPEND ${dir}/ REGEX "^[^/]")
    get_target_property(libs ${comp} LINK_LIBRARIES)
    get_target_property(opts ${comp} COMPILE_OPTIONS)
    add_library(${comp}_fuzz_cov OBJECT ${srcs})
    target_link_libraries(${comp}_fuzz_cov PRIVATE ${libs})
    if(opts)
      target_compile_options(${comp}_fuzz_cov PRIVATE ${opts})
    endif()
    target_compile_options(${comp}_fuzz_cov PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
endfunction()

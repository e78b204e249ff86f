# tmptbl_test(<source> [LIBS ...]): one test program per test file, named by
# its path (folder_name_test); CTest runs each of its cases as an entry of
# its own (folder_name_test.Suite.Case). Test programs link the
# library's internal static form, GoogleTest and the shared test support.
#
# GoogleTest is the installed package, or, for a target that has none (the
# Windows cross build), built here from the sources TMPTBL_GTEST_SOURCE_DIR
# names (Debian's googletest package puts them in /usr/src/googletest).
set(TMPTBL_GTEST_SOURCE_DIR "" CACHE PATH
  "GoogleTest sources to build instead of finding the installed package")
if(TMPTBL_GTEST_SOURCE_DIR)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)  # Visual C++: the project's CRT
  add_subdirectory(${TMPTBL_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest
    EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Programs that run under an emulator (Wine for the Windows build) share one
# prefix, made by a first step before any test and shut down after the last.
# Every step has a time limit, so that an emulator waiting for something that
# never comes fails the run instead of holding it.
set(TMPTBL_EMULATED_TIMEOUT 300)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME wine_prefix_setup COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i)
  add_test(NAME wine_prefix_cleanup COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} stop)
  set_tests_properties(wine_prefix_setup PROPERTIES
    FIXTURES_SETUP wine_prefix TIMEOUT ${TMPTBL_EMULATED_TIMEOUT})
  set_tests_properties(wine_prefix_cleanup PROPERTIES
    FIXTURES_CLEANUP wine_prefix TIMEOUT ${TMPTBL_EMULATED_TIMEOUT})
endif()

# tmptbl_emulated_test(<test>...): the tests need the emulator's prefix.
function(tmptbl_emulated_test)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_tests_properties(${ARGN} PROPERTIES
      FIXTURES_REQUIRED wine_prefix TIMEOUT ${TMPTBL_EMULATED_TIMEOUT})
  endif()
endfunction()

add_library(tmptbl_test_support STATIC
  ${PROJECT_SOURCE_DIR}/tests/support/test_main.cc)
target_include_directories(tmptbl_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(tmptbl_test_support PUBLIC KySqlData GTest::gtest)
tmptbl_warnings(tmptbl_test_support)

function(tmptbl_test source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  # tests/storage/arena_test.cc -> storage_arena_test,
  # host/tests/memory_test.cc -> host_memory_test
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
  string(REGEX REPLACE "\\.cc$" "" rel ${rel})
  string(REPLACE "tests/" "" rel ${rel})
  string(REPLACE "/" "_" target ${rel})
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE tmptbl_test_support ${ARG_LIBS})
  tmptbl_warnings(${target})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # One entry per program: listing the cases would start the emulator for
    # every program at build time, before its prefix exists.
    add_test(NAME ${target} COMMAND ${target})
    tmptbl_emulated_test(${target})
  else()
    # One CTest entry per test case, named target.Suite.Case, so that a
    # failing entry names its case. The cases are listed when CTest runs.
    gtest_discover_tests(${target} TEST_PREFIX "${target}." DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

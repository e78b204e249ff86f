# tmptbl_test(<source> [LIBS ...]): one test program per test file, run by
# CTest under its path's name (folder_name_test). Test programs link the
# library's internal static form, GoogleTest and the shared test support.
find_package(GTest REQUIRED)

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
  add_test(NAME ${target} COMMAND ${target})
endfunction()

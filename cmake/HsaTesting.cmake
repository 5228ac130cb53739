# hsa_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest program per folder of tests; every case is its own CTest test.
# Tests see the shared data folders through HSA_SCHEMA_DIR / HSA_SAMPLES_DIR and skip with the reason
# when what they need is absent (stepkit/testing/shared_data.h); each test process has a temporary
# folder of its own (host/testing/owntmpdir.cpp).
include(GoogleTest)
enable_testing()

function(hsa_add_gtest name)
  if(NOT HSA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET hsa_test_tmpdir)
    add_library(hsa_test_tmpdir OBJECT ${CMAKE_SOURCE_DIR}/host/testing/owntmpdir.cpp)
  endif()
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:hsa_test_tmpdir>)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Test programs are optimised for a short build (they are over half of it): the libraries they
  # test keep the build's own optimisation, and the tests time nothing.
  target_compile_options(${name} PRIVATE -Og)
  target_compile_definitions(${name} PRIVATE
    HSA_SCHEMA_DIR="${HSA_SCHEMA_DIR}"
    HSA_SAMPLES_DIR="${HSA_SAMPLES_DIR}"
    HSA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "HSA_SCHEMA_DIR=${HSA_SCHEMA_DIR};HSA_SAMPLES_DIR=${HSA_SAMPLES_DIR}")
endfunction()

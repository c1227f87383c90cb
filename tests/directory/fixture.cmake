# The test directory as a CTest fixture. Included from tests/CMakeLists.txt
# (after find_package(GTest)):
#
#   include(directory/fixture.cmake)
#
# Defines
#   QUORLEX_DIRECTORY_STATE   the state directory of the running slapd
#   directory_start           test, FIXTURES_SETUP directory
#   directory_stop            test, FIXTURES_CLEANUP directory
#   quorlex_directory_test(TARGET)
#       registers the test executable TARGET as one test named TARGET
#       (unless a test of that name exists already) that needs the
#       directory: FIXTURES_REQUIRED directory and
#       QUORLEX_TEST_DIRECTORY=${QUORLEX_DIRECTORY_STATE} in its environment.
#   directory_smoke_test      the test that proves the fixture itself

set(QUORLEX_DIRECTORY_STATE "${CMAKE_CURRENT_BINARY_DIR}/directory-state")
set(QUORLEX_DIRECTORY_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}")

add_test(NAME directory_start
         COMMAND bash "${QUORLEX_DIRECTORY_SCRIPTS}/start-slapd.sh" "${QUORLEX_DIRECTORY_STATE}")
set_tests_properties(directory_start PROPERTIES FIXTURES_SETUP directory TIMEOUT 60)

add_test(NAME directory_stop
         COMMAND bash "${QUORLEX_DIRECTORY_SCRIPTS}/stop-slapd.sh" "${QUORLEX_DIRECTORY_STATE}")
set_tests_properties(directory_stop PROPERTIES FIXTURES_CLEANUP directory TIMEOUT 30)

function(quorlex_directory_test target)
    if(NOT TEST ${target})
        add_test(NAME ${target} COMMAND ${target})
    endif()
    set_property(TEST ${target} APPEND PROPERTY FIXTURES_REQUIRED directory)
    set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT
                 "QUORLEX_TEST_DIRECTORY=${QUORLEX_DIRECTORY_STATE}")
endfunction()

add_executable(directory_smoke_test "${QUORLEX_DIRECTORY_SCRIPTS}/directory_smoke_test.cpp")
target_link_libraries(directory_smoke_test PRIVATE quorlex_test_support GTest::gtest_main)
target_compile_options(directory_smoke_test PRIVATE -Wall -Wextra)
quorlex_directory_test(directory_smoke_test)

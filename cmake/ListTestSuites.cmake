# Run by ctest (see TestSuites.cmake): one entry per suite of ${kelvane_test_program}.
get_filename_component(kelvane_program_name "${kelvane_test_program}" NAME)

if(NOT EXISTS "${kelvane_test_program}")
    add_test("${kelvane_program_name}_NOT_BUILT" "${kelvane_test_program}")
    return()
endif()

execute_process(COMMAND "${kelvane_test_program}" --gtest_list_tests
    OUTPUT_VARIABLE kelvane_listing ERROR_VARIABLE kelvane_listing_errors
    RESULT_VARIABLE kelvane_listing_result TIMEOUT 120)
if(NOT kelvane_listing_result EQUAL 0)
    # An entry that fails with the program's own words, so the run cannot pass without it.
    add_test("${kelvane_program_name}_DOES_NOT_LIST_ITS_TESTS" "${kelvane_test_program}" --gtest_list_tests)
    return()
endif()

# A suite's line starts in the first column and ends with a point, perhaps followed by a comment
# ("Rows/Table/0.  # TypeParam = float"); its tests follow, indented.
string(REPLACE "\n" ";" kelvane_lines "${kelvane_listing}")
foreach(kelvane_line IN LISTS kelvane_lines)
    if(kelvane_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(kelvane_suite "${CMAKE_MATCH_1}")
        add_test("${kelvane_suite}" "${kelvane_test_program}" "--gtest_filter=${kelvane_suite}.*")
        # An entry whose every test skipped itself (no display, a sanitizer's allocator) and none
        # failed exits with 77 (tests/TestMain.cpp) and says so.
        set_tests_properties("${kelvane_suite}" PROPERTIES
            SKIP_RETURN_CODE 77
            ENVIRONMENT "${kelvane_test_environment}")
    endif()
endforeach()

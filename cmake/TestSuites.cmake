# ctest runs each GoogleTest suite of a test program as one entry: the program starts once per
# suite, not once per test. A start costs far more than most tests here (the board's pictures are
# decoded, the FFT plans measured, and under a sanitizer the whole program is mapped and, at exit,
# scanned for leaks): per test, starts were nine tenths of the suite's time. A failing entry
# prints GoogleTest's own report, which names the failing test.
#
# The suites are listed when ctest starts (the program is asked for them then), so a test added
# to a suite needs no re-configure, and a program that does not list its tests fails loudly.

set(KELVANE_LIST_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake)

# kelvane_add_test_suites(<target> [ENVIRONMENT NAME=value...])
function(kelvane_add_test_suites target)
    cmake_parse_arguments(arg "" "" "ENVIRONMENT" ${ARGN})
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(kelvane_test_program \"$<TARGET_FILE:${target}>\")
set(kelvane_test_environment \"${arg_ENVIRONMENT}\")
include(\"${KELVANE_LIST_TEST_SUITES_SCRIPT}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# GoogleTest for the tests, and brivana_add_gtest(), which registers a test
# program with CTest.
#
# Natively, GoogleTest comes from Debian's libgtest-dev and every test case is
# its own CTest test. Cross-built for Windows, GoogleTest is compiled from
# Debian's sources (googletest) for the target, with the customisation header
# of cmake/googletest-win32 in front of its own, and each test program runs
# under Wine as one CTest test: starting Wine once per case would take far
# longer than the cases themselves.
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
    set(BRIVANA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    # Its project defines the targets GTest::gtest and GTest::gtest_main.
    add_subdirectory(${BRIVANA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    target_include_directories(gtest BEFORE PUBLIC ${CMAKE_CURRENT_LIST_DIR}/googletest-win32)
else()
    find_package(GTest REQUIRED)
endif()

# brivana_add_gtest(TARGET [ENVIRONMENT VAR=VALUE...])
function(brivana_add_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT")
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${target} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>
                                        --gtest_brief=1)
        set_tests_properties(${target} PROPERTIES
            LABELS "unit;wine"
            FIXTURES_REQUIRED wine_prefix
            ENVIRONMENT "${BRIVANA_WINE_ENVIRONMENT};${arg_ENVIRONMENT}")
    else()
        # NO_PRETTY_VALUES: a parameterised case is named by its test name
        # alone, without the printed parameter, so names are short and the
        # same on every build.
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                             PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
endfunction()

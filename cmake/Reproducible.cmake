# What makes two builds of one commit the same byte for byte, whatever the
# folder, the time, the time zone or the umask they are built with.
#
# BRIVANA_RELEASE_DATE (YYYY-MM-DD) is the date of the newest entry of the
# Debian changelog, the one place of the release's date.
#
# BRIVANA_SOURCE_DATE_EPOCH is the time every shipped file carries instead of
# the time it was built at: SOURCE_DATE_EPOCH when the environment sets it,
# else the time of the last commit, else (sources without git) the release
# date. A new commit configures the build again, so the time follows it.
# ${CMAKE_BINARY_DIR}/source-date-epoch holds it, rewritten only when it
# changes: the steps that use it depend on that file.
#
# Release builds also compile without the source and build folders' paths:
# __FILE__ and debugging information name files relative to them.

set(BRIVANA_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BRIVANA_CHANGELOG})

# The newest entry's trailer: " -- Name <address>  Sat, 12 Dec 2026 00:00:00 +0000"
file(STRINGS ${BRIVANA_CHANGELOG} trailers REGEX "^ -- .*>  ")
list(GET trailers 0 newest_trailer)
string(REGEX REPLACE "^ -- .*>  " "" release_time "${newest_trailer}")

function(brivana_date_command format output_variable)
    execute_process(
        COMMAND date -u -d "${release_time}" "+${format}"
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "The newest entry of ${BRIVANA_CHANGELOG} has no readable date: ${release_time}")
    endif()
    set(${output_variable} ${value} PARENT_SCOPE)
endfunction()
brivana_date_command("%F" BRIVANA_RELEASE_DATE)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(BRIVANA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    find_program(BRIVANA_GIT git)
    if(BRIVANA_GIT)
        # Only the project's own repository counts, not one the sources lie in.
        execute_process(
            COMMAND ${BRIVANA_GIT} rev-parse --show-toplevel --git-path logs/HEAD
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE git_paths OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE git_status ERROR_QUIET)
    endif()
    if(BRIVANA_GIT AND git_status EQUAL 0)
        string(REPLACE "\n" ";" git_paths "${git_paths}")
        list(GET git_paths 0 git_top)
        list(GET git_paths 1 head_log)
    endif()
    if(DEFINED git_top AND git_top STREQUAL PROJECT_SOURCE_DIR)
        execute_process(
            COMMAND ${BRIVANA_GIT} log -1 --format=%ct
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE BRIVANA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE)
        # The log of HEAD changes with every commit, checkout and merge.
        get_filename_component(head_log ${head_log} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
        if(EXISTS ${head_log})
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${head_log})
        endif()
    else()
        brivana_date_command("%s" BRIVANA_SOURCE_DATE_EPOCH)
    endif()
endif()
if(NOT BRIVANA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${BRIVANA_SOURCE_DATE_EPOCH}")
endif()
set(BRIVANA_SOURCE_DATE_EPOCH_FILE ${CMAKE_BINARY_DIR}/source-date-epoch)
file(CONFIGURE OUTPUT ${BRIVANA_SOURCE_DATE_EPOCH_FILE} CONTENT "${BRIVANA_SOURCE_DATE_EPOCH}\n")

# The i686 linker writes SOURCE_DATE_EPOCH from its environment as the PE
# time stamp, where it would otherwise write the time of the link.
if(WIN32)
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${BRIVANA_SOURCE_DATE_EPOCH})
endif()

# The build folder's map comes last: where both match (the build folder
# usually lies inside the sources) the option given last wins.
add_compile_options($<$<CONFIG:Release>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>
                    $<$<CONFIG:Release>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>)

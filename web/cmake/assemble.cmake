cmake_minimum_required(VERSION 3.25)
# Assembles one file of the site from its parts.
#   PAGE: writes OUTPUT from the page TEMPLATE with the form's markup (FORM)
#         in place of its @FORM@ line.
#   STYLE: writes OUTPUT from the style sheets in PARTS (;-separated), in order.
#   BACKGROUND: crops the JPEG INPUT losslessly to the geometry in CROP_FILE
#         with JPEGTRAN, into OUTPUT.
if(MODE STREQUAL "PAGE")
    file(READ "${TEMPLATE}" page)
    file(READ "${FORM}" form)
    string(STRIP "${form}" form)
    string(REPLACE "@FORM@" "${form}" page "${page}")
    file(WRITE "${OUTPUT}" "${page}")
elseif(MODE STREQUAL "STYLE")
    set(style "")
    foreach(part IN LISTS PARTS)
        file(READ "${part}" text)
        string(APPEND style "${text}")
    endforeach()
    file(WRITE "${OUTPUT}" "${style}")
elseif(MODE STREQUAL "BACKGROUND")
    file(READ "${CROP_FILE}" crop)
    string(STRIP "${crop}" crop)
    execute_process(
        COMMAND "${JPEGTRAN}" -crop "${crop}" -copy none -progressive -outfile "${OUTPUT}" "${INPUT}"
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "jpegtran could not crop ${INPUT}")
    endif()
else()
    message(FATAL_ERROR "assemble.cmake: unknown MODE '${MODE}'")
endif()

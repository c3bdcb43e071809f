# Every text in the sources has a finished translation in each .ts file:
# lupdate runs afresh over the sources into a copy of each file (so that a
# text added without updating the .ts files counts as unfinished), then
# lrelease compiles the copy and must report nothing unfinished. A copy that
# lupdate changed means the .ts file in the sources is out of date.
#
# cmake -DLUPDATE=... -DLRELEASE=... -DTS_DIR=... -DSOURCE_LIST=... -DWORK_DIR=... -P this file
foreach(variable LUPDATE LRELEASE TS_DIR SOURCE_LIST WORK_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB ts_files ${TS_DIR}/*.ts)
if(NOT ts_files)
    message(FATAL_ERROR "no .ts files in ${TS_DIR}")
endif()

set(failures 0)
foreach(ts ${ts_files})
    get_filename_component(name ${ts} NAME)
    get_filename_component(base ${ts} NAME_WE)
    set(copy ${WORK_DIR}/${name})
    configure_file(${ts} ${copy} COPYONLY)
    execute_process(COMMAND ${LUPDATE} -no-obsolete -locations none @${SOURCE_LIST} -ts ${copy}
        RESULT_VARIABLE lupdate_status OUTPUT_VARIABLE lupdate_output ERROR_VARIABLE lupdate_output)
    if(NOT lupdate_status EQUAL 0)
        message(SEND_ERROR "${name}: lupdate failed:\n${lupdate_output}")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    execute_process(COMMAND ${LRELEASE} ${copy} -qm ${WORK_DIR}/${base}.qm
        RESULT_VARIABLE lrelease_status OUTPUT_VARIABLE lrelease_output
        ERROR_VARIABLE lrelease_output)
    string(REGEX MATCH "Generated [0-9]+ translation\\(s\\) \\([0-9]+ finished and [0-9]+ unfinished\\)"
        summary "${lrelease_output}")
    message(STATUS "${name}: ${summary}")
    if(NOT lrelease_status EQUAL 0 OR NOT summary)
        message(SEND_ERROR "${name}: lrelease failed:\n${lrelease_output}")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    string(REGEX MATCH "and ([0-9]+) unfinished" unused "${summary}")
    if(NOT CMAKE_MATCH_1 EQUAL 0 OR lrelease_output MATCHES "untranslated")
        message(SEND_ERROR "${name}: texts without a finished translation:\n${lupdate_output}${lrelease_output}")
        math(EXPR failures "${failures} + 1")
    endif()
    file(READ ${ts} before)
    file(READ ${copy} after)
    if(NOT before STREQUAL after)
        message(SEND_ERROR "${name} is out of date with the sources (texts added or gone): "
            "run `cmake --build <build> --target update_translations` and translate.\n${lupdate_output}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} translation file check(s) failed")
endif()

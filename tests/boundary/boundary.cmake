# Each library sees the public headers of what it builds on, and no other
# header: a probe that includes one header is compiled with the command line
# of one library's own source, from the build's compile_commands.json.
#   cmake -DBUILD=<build dir> -P boundary.cmake

# library source, header, builds (1) or not (0)
set(rows
    cli/main.cpp            platform/start.h               1
    cli/main.cpp            reports/reports.h              1
    cli/listing.cpp         run/flatcmds.h                 1
    cli/options.cpp         completion/complete_command.h  1
    cli/main.cpp            names/names.h                  0
    cli/main.cpp            files/file_table.h             0
    cli/main.cpp            record.h                       0
    cli/main.cpp            platform/testing.h             0
    reports/reports.cpp     platform/observer.h            1
    reports/reports.cpp     platform/facts.h               1
    reports/reports.cpp     run/flatcmds.h                 0
    reports/reports.cpp     chain/chain.h                  0
    reports/reports.cpp     names/settings.h               0
    reports/reports.cpp     process/observing.h            0
    reports/reports.cpp     completion/complete_command.h  0
    check/check.cpp         chain/chain.h                  1
    check/check.cpp         reports/fault_lines.h          1
    reports/fault_lines.cpp chain/filestack.h              1
    check/check.cpp         platform/observer.h            1
    check/check.cpp         files/file_table.h             0
    check/check.cpp         names/names.h                  0
    check/check.cpp         record.h                       0
    check/check.cpp         run/flatcmds.h                 0
    reports/reports.cpp     check/check.h                  0
    chain/chain.cpp         check/check.h                  0
    completion/complete.cpp platform/name_listing.h        1
    completion/complete.cpp files/lookup.h                 0
    completion/complete.cpp reports/reports.h              0
    completion/complete.cpp run/flatcmds.h                 0
    run/flatcmds.cpp        platform/guardian.h            1
    run/flatcmds.cpp        output/out.h                   1
    run/flatcmds.cpp        chain/chain.h                  1
    run/flatcmds.cpp        reports/reports.h              0
    run/flatcmds.cpp        names/names.h                  0
    output/out.cpp          chain/filestack.h              1
    output/out.cpp          chain/chain.h                  0
    output/out.cpp          text/scan.h                    0
    chain/chain.cpp         text/scan.h                    1
    chain/chain.cpp         output/out.h                   0
    chain/chain.cpp         files/file_table.h             0
    text/scan.cpp           platform/guardian.h            0
    platform/names/names.cpp text/scan.h                   0
    platform/names/names.cpp chain/filestack.h             0
    platform/names/names.cpp reports/reports.h             0
    platform/names/names.cpp completion/complete_command.h 0
    platform/names/names.cpp run/flatcmds.h                0
    tests/support/sandbox.cpp platform/testing.h           1
    tests/support/sandbox.cpp names/names.h                0
)

file(READ "${BUILD}/compile_commands.json" db)
string(JSON entries LENGTH "${db}")
math(EXPR last "${entries} - 1")

# The compiler's arguments for `source` as its own library builds it.
function(command_of source out)
    foreach(i RANGE ${last})
        string(JSON file GET "${db}" ${i} file)
        string(JSON command GET "${db}" ${i} command)
        if(file MATCHES "/${source}$" AND command MATCHES "CMakeFiles/flat(cmds|_[a-z_]+)\\.dir/")
            separate_arguments(args UNIX_COMMAND "${command}")
            foreach(option -o -c) # each with the file that follows it
                list(FIND args ${option} at)
                math(EXPR next "${at} + 1")
                list(REMOVE_AT args ${at} ${next})
            endforeach()
            set(${out} "${args}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "no command for ${source} in ${BUILD}/compile_commands.json")
endfunction()

set(probe "${BUILD}/boundary_probe.cpp")
set(failures 0)
list(LENGTH rows count)
math(EXPR count "${count} / 3 - 1")
foreach(row RANGE ${count})
    math(EXPR at "${row} * 3")
    list(SUBLIST rows ${at} 3 fields)
    list(GET fields 0 source)
    list(GET fields 1 header)
    list(GET fields 2 expected)
    command_of(${source} args)
    file(WRITE "${probe}" "#include \"${header}\"\n")
    execute_process(COMMAND ${args} -fsyntax-only "${probe}" RESULT_VARIABLE status
                    OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
        set(built 1)
    else()
        set(built 0)
    endif()
    if(NOT built EQUAL expected)
        message(SEND_ERROR "${header} from ${source}: builds ${built}, expected ${expected}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
file(REMOVE "${probe}")
if(failures EQUAL 0)
    message(STATUS "every include boundary holds")
endif()

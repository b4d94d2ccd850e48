# The program (run/, chain/, output/, text/) reaches the host only through
# the stand-in's procedures: none of its sources includes a C or POSIX
# header, the C library's files or the C++ library's streams, or names
# errno, getenv, a standard stream or a C file. Comments and string literals
# do not count.
#   cmake -DSOURCE=<source dir> -P host_interface.cmake

set(headers [[#[ \t]*include[ \t]*<([^>]*\.h|cerrno|cstdio|cstdlib|csignal|fstream|iostream|istream|ostream|sstream|filesystem)>]])
set(word_start "(^|[^A-Za-z0-9_])")
set(word_end "([^A-Za-z0-9_]|$)")
set(names "${word_start}(errno|getenv|FILE|stdin|stdout|stderr|cin|cout|cerr|clog|fopen|fprintf|printf|puts|fputs|fwrite|fread|fflush|popen|system)${word_end}")

set(failures 0)
foreach(folder run chain output text)
    file(GLOB_RECURSE sources "${SOURCE}/${folder}/*.cpp" "${SOURCE}/${folder}/*.h")
    list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
    foreach(source ${sources})
        # One list element a line: the separators and brackets of CMake's
        # lists, which decide nothing here, made into commas and parentheses.
        file(READ "${source}" content)
        string(REPLACE ";" "," content "${content}")
        string(REGEX REPLACE "[][]" "(" content "${content}")
        string(REPLACE "\n" ";" lines "${content}")
        set(number 0)
        foreach(line IN LISTS lines)
            math(EXPR number "${number} + 1")
            string(REGEX REPLACE [["([^"\\]|\\.)*"]] [[""]] code "${line}")
            string(REGEX REPLACE "//.*$" "" code "${code}")
            if(code MATCHES "${headers}" OR code MATCHES "${names}")
                file(RELATIVE_PATH shown "${SOURCE}" "${source}")
                message(SEND_ERROR "${shown}:${number}: touches the host: ${line}")
                math(EXPR failures "${failures} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()
if(failures EQUAL 0)
    message(STATUS "the program touches the host only through the stand-in")
endif()

# Run by cpack before it packages, on the files it staged: the executable
# without the compiler's .comment section, which Debian's own packages drop
# too (lintian --pedantic: binary-has-unneeded-section).
file(GLOB_RECURSE executables "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/flatcmds")
foreach(executable ${executables})
    execute_process(COMMAND "${CPACK_FLATCMDS_OBJCOPY}" --remove-section=.comment "${executable}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "objcopy could not drop .comment from ${executable}")
    endif()
endforeach()

# Sourced by the install and package tests, from the project root: the one
# install list they both hold the installed files to, and their checks.

# Every file installed, relative to the prefix, sorted: the program, its
# manual page, its bash completion and its documents with the example tree.
installed_files() {
    {
        printf '%s\n' bin/flatcmds share/man/man1/flatcmds.1.gz \
            share/bash-completion/completions/flatcmds \
            share/doc/flatcmds/README.md share/doc/flatcmds/copyright share/doc/flatcmds/changelog.gz
        find examples ! -type d | sed 's|^|share/doc/flatcmds/|'
    } | LC_ALL=C sort
}

# The version that project() gives, from a configured build tree.
project_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

checks_passed=0 checks_failed=0
# check NAME COMMAND...: runs the command; its output shows only on a failure.
check() {
    local name=$1 output
    shift
    if output=$("$@" 2>&1); then
        ((++checks_passed))
    else
        printf 'FAIL: %s\n%s\n' "$name" "$output"
        ((++checks_failed))
    fi
}

# The closing line of a test script, and its status.
checks_done() {
    echo "$1: $checks_passed passed, $checks_failed failed"
    ((checks_failed == 0))
}

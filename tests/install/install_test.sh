#!/usr/bin/env bash
# cmake --install of a build tree into a temporary DESTDIR: exactly the install
# list, the version from project() alone, the installed program listing the
# installed example tree, and the manual page: mandoc's lint, man -l and its
# Guardian names whole (platform's tests find the error table's words in it).
# Usage: tests/install/install_test.sh BUILD-DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/install/common.sh
build=$1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
DESTDIR=$tmp/dest cmake --install "$build" --prefix /usr >/dev/null
prefix=$tmp/dest/usr
doc=$prefix/share/doc/flatcmds
page=$prefix/share/man/man1/flatcmds.1.gz
version=$(project_version "$build")

same_list() { diff <(installed_files) <(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort); }
check "the install list, and nothing else" same_list
check "the example tree as it stands" diff -r examples "$doc/examples"
check "the licence as the copyright file" cmp LICENSE "$doc/copyright"
check "the README" cmp README.md "$doc/README.md"
check "the bash completion" cmp "$build/completion/flatcmds.bash" "$prefix/share/bash-completion/completions/flatcmds"

# The version is set once: the page and the changelog take it from the build.
check "a version in the build tree" test -n "$version"
check "the page's .TH line" grep -qx ".TH FLATCMDS 1 [0-9-]* \"flatcmds $version\" \"User Commands\"" \
    <(zcat "$page")
check "the changelog's entry" grep -qx "flatcmds ($version) unstable; urgency=medium" <(zcat "$doc/changelog.gz")
named_once() {
    local status=0
    git grep -n -F "$version" -- . ':!CMakeLists.txt' || status=$?
    ((status == 1))
}
check "no file but CMakeLists.txt names the version" named_once

# The installed program lists the installed example tree as the built one
# lists the bundled tree.
listing() {
    (cd "$1" && GUARDIAN_NODE='\DEMO' GUARDIAN_DEFAULTS='$SYSTEM.STARTUP' GUARDIAN_OSVERSION=L21 \
        env -u GUARDIAN_ROOT "$2" STRTCOLD, FILECHAIN)
}
lists_examples() {
    local installed
    installed=$(listing "$doc/examples" "$prefix/bin/flatcmds")
    [[ $installed == *$'\nRead successful' ]] && [[ $installed == "$(listing examples "$(realpath "$build")/flatcmds")" ]]
}
check "the installed program lists the installed examples" lists_examples

# The manual page.
lint() { [[ -z $(mandoc -T lint -W warning "$page") ]]; }
check "mandoc -T lint -W warning reports nothing" lint
rendered() {
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$tmp/man.err" >"$tmp/man.txt" &&
        [[ ! -s $tmp/man.err ]] && grep -q '^NAME' "$tmp/man.txt"
}
check "man -l renders it without a warning" rendered
# The text with every run of white space as one blank.
folded=$(tr -s ' \t\n' '   ' <"$tmp/man.txt" || true)
has() { [[ $folded == *"$1"* ]]; }
check "Guardian names with their backslash" has '\PROD.$SYSTEM.STARTUP.STRTCOLD'
check "the README's examples" has "GUARDIAN_NODE='\\PROD'"
not_hyphenated() { ! grep -q '‐' "$tmp/man.txt"; }
check "no word broken by hyphenation" not_hyphenated
for section in SYNOPSIS DESCRIPTION ENVIRONMENT 'OUT FILES' 'EXIT STATUS' 'ERROR NUMBERS' FILES EXAMPLES 'SEE ALSO'; do
    check "section $section" grep -qx "$section" "$tmp/man.txt"
done

checks_done "install and man page"

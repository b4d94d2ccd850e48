#!/usr/bin/env bash
# The Debian package that cpack makes of a build tree: its name and control
# fields, exactly the install list, a stripped executable that keeps the
# version entry, no lintian error and no hardening tag (so the tree must be
# built with the release options: the presets gcc-release and package).
# Usage: tests/install/package_test.sh BUILD-DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/install/common.sh
build=$1
version=$(project_version "$build")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# cpack's staging and the package go to a directory of the test's own.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    exit 1
fi
package=$(cd "$tmp/package" && echo *.deb)
deb=$tmp/package/$package

check "one package, named flatcmds_<version>_<arch>.deb" \
    test "$package" = "flatcmds_${version}_$(dpkg --print-architecture).deb"
field_is() { [[ $(dpkg-deb -f "$deb" "$1") == $2 ]]; }
check "Package" field_is Package flatcmds
check "Version" field_is Version "$version"
check "Depends computed from the executable" field_is Depends '*libc6 (>= *libstdc++6 (>= *'
check "Recommends" field_is Recommends bash-completion
check "the placeholder Maintainer" field_is Maintainer \
    'Placeholder (set FLATCMDS_MAINTAINER) <maintainer@example.invalid>'
one_paragraph() { [[ $(dpkg-deb -f "$deb" Description | sed -n '2,$p' | grep -c '^ \.$') == 0 ]]; }
check "a one-paragraph description" one_paragraph

same_list() {
    diff <(installed_files | sed 's|^|usr/|') \
        <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | LC_ALL=C sort)
}
check "the install list, and nothing else" same_list

dpkg-deb -x "$deb" "$tmp"
check "a stripped executable" grep -q ', stripped' <(file "$tmp/usr/bin/flatcmds")
check "no .comment section" bash -c '! readelf -S "$1" | grep -q "\.comment"' _ "$tmp/usr/bin/flatcmds"
check "the version entry in the dynamic symbol table" \
    grep -q ' T T5309H02_FLATCMDS101_06SEP2001$' <(nm -D "$tmp/usr/bin/flatcmds")

# lintian's tags down to the informational and pedantic ones, shown whatever
# they are; an error fails the check, and so does a hardening tag, which
# lintian gives only as information.
lintian_clean() {
    lintian -I --pedantic --fail-on error "$deb" 2>&1 | grep -v '^running with root privileges' | tee "$tmp/lintian"
    return "${PIPESTATUS[0]}"
}
check "no lintian error" lintian_clean
# lintian counts only the checked variants of the functions on its own list
# (read, pread, poll, getcwd...). Where the compiler proved every such call
# safe, the plain one is called, and lintian says hardening-no-fortify-functions
# of a fortified build; the checked variants of memcpy and open show it.
no_hardening_tag() { ! grep ' hardening-' "$tmp/lintian" | grep -qv ' hardening-no-fortify-functions'; }
check "no hardening tag: built with the hardening flags" no_hardening_tag
fortified() { nm -D "$tmp/usr/bin/flatcmds" | grep -Eq ' U __(memcpy_chk|open_2)@'; }
check "fortified: checked variants of memcpy or open called" fortified
check "no pedantic tag for an unneeded section" bash -c '! grep -q binary-has-unneeded-section "$1"' _ "$tmp/lintian"
if [[ -s $tmp/lintian ]]; then sed 's/^/lintian: /' "$tmp/lintian"; else echo "lintian: no tags"; fi

checks_done "package"

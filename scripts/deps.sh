# Sourced by the scripts: `need PKG...` makes sure Debian packages are there.
# As root it installs what is missing; otherwise it stops with the exact line
# that installs it.
need() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" = 0 ]; then
        echo "installing ${missing[*]}" >&2
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" </dev/null
    else
        echo "missing packages; install them with:" >&2
        echo "sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

# The build that users get: g++, release, with the hardening flags of
# Debian's packages (DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags:
# stack protector, format checks, fortify, relro and now; PIE is g++'s
# default). CMake reads no CPPFLAGS, so the fortify level goes with the
# compiler flags, before the release type's -O3. scripts/test runs every test
# on a build of these options, scripts/package packages one and the bench
# measures one; build/release holds the program alone.
RELEASE_OPTIONS=(-DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=-fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2"
    "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now")

# The release build of flatcmds in build/release.
build_release() {
    need cmake g++ make
    cmake -S . -B build/release "${RELEASE_OPTIONS[@]}" -DBUILD_TESTING=OFF >/dev/null
    cmake --build build/release -j"$(nproc)" --target flatcmds >/dev/null
}

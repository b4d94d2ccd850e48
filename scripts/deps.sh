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

# The program alone in build/release, with the release options (the preset
# release of CMakePresets.json).
build_release() {
    need cmake g++ make
    cmake --preset release >/dev/null
    cmake --build --preset release -j"$(nproc)" >/dev/null
}

# The product's folders as one regular expression of alternatives
# (platform|text|...), as .clang-tidy's HeaderFilterRegex holds them.
product_rooms() {
    sed -n "s|^HeaderFilterRegex: '/(\(.*\))/'\$|\1|p" .clang-tidy
}

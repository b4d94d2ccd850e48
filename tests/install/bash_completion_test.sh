#!/usr/bin/env bash
# The bash completion of flatcmds, its function called as bash calls it: a
# fresh bash sources the script alone, gets COMP_WORDS and COMP_CWORD as
# typed, and calls the completion function; its reply must be the one of the
# row, and a whole name inserted must reach flatcmds with its $ and \ as they
# stand. Bash's readline driving it through the loader of bash-completion,
# on a pseudo-terminal, is complete_test.cpp's.
# Usage: bash_completion_test.sh COMPLETION-SCRIPT FLATCMDS
set -euo pipefail
script=$1 bin=$2

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/G/system/startup" "$root/G/system/Tools" "$root/G/data/tcpip" \
    "$root/E/east/G/system/startup"
touch "$root/G/system/startup/"{strtcold,StrtNet,netcold} "$root/E/east/G/system/startup/eastfile"
export GUARDIAN_ROOT=$root GUARDIAN_NODE='\PROD' GUARDIAN_DEFAULTS='$SYSTEM.STARTUP' GUARDIAN_OSVERSION=L21
# flatcmds in a home directory, and on a PATH that only some rows search.
home=$root/home
mkdir -p "$home/my bin" "$root/path" "$root/nopath"
ln -s "$bin" "$home/my bin/flatcmds"
ln -s "$bin" "$root/path/flatcmds"

# The reply to the words after the command, the last being completed: the
# entries of COMPREPLY each followed by |, then <nospace> when it asked for no
# blank after the word, <default> when it left the word to the shell's own
# file completion. The command word is $command_word, and PATH is $search.
command_word=$bin search=$root/nopath
reply_to() {
    HOME=$home PATH=$search "$BASH" --norc --noprofile -c '
        script=$1
        shift
        source "$script"
        compopt() {
            [[ $* == "-o nospace" ]] && nospace=1
            [[ $* == "-o default" ]] && default=1
        }
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        _flatcmds "$1"
        ((${#COMPREPLY[@]} == 0)) || printf "%s|" "${COMPREPLY[@]}"
        [[ -z ${nospace-} ]] || printf "<nospace>"
        [[ -z ${default-} ]] || printf "<default>"' _ "$script" "$command_word" "$@"
}

# The word that flatcmds receives once readline has put a single reply in place
# of the typed word: after an open quote it keeps the quote and closes it.
received() {
    local typed=$1 reply=${2%|*} word
    word=$reply
    case $typed in
    \'*\'* | \"*\"*) ;;
    \'* | \"*) word=${typed:0:1}$reply${typed:0:1} ;;
    esac
    eval "printf '%s' $word"
}

passed=0 failed=0
# expect REPLY RECEIVED WORD...: RECEIVED is empty for a reply of several
# entries or of a word that goes on.
expect() {
    local want=$1 value=$2 got
    shift 2
    got=$(reply_to "$@")
    if [[ $got != "$want" ]]; then
        printf 'FAIL: %s %s\n  reply    %s\n  expected %s\n' "$command_word" "$*" "$got" "$want"
        ((++failed))
    elif [[ -n $value && $(received "${*: -1}" "$got") != "$value" ]]; then
        printf 'FAIL: %s %s\n  reaches flatcmds as %s, not %s\n' "$command_word" "$*" "$(received "${*: -1}" "$got")" "$value"
        ((++failed))
    else
        ((++passed))
    fi
}

# The first word: names of the default subvolume and the options.
expect 'NETCOLD|STRTCOLD|STRTNET|-H|-HELP|--tree|--files|--check|--output|--depfile|--version|--help|' '' ''
expect 'STRTCOLD|STRTNET|' '' str
expect '-H|-HELP|' '' -h
expect '--version|' '--version' --v
expect '--tree|' '--tree' --t
expect '--files|' '--files' --f
expect '--depfile|' '--depfile' --d
expect '--output|' '--output' --o
expect '--check|' '--check' --c
# After --tree, --files or --check: one OBEY file name, and nothing after it.
expect 'NETCOLD|STRTCOLD|STRTNET|' '' --tree ''
expect 'STRTCOLD|STRTNET|' '' --files str
expect '\$SYSTEM.|<nospace>' '' --tree '$sy'
expect '\$SYSTEM.STARTUP.NETCOLD|' '$SYSTEM.STARTUP.NETCOLD' --files '$system.startup.n'
expect '' '' --tree strtcold ''
expect '' '' --files strtcold f
expect 'STRTCOLD|STRTNET|' '' --check str
expect '' '' --check strtcold ''
expect '' '' zzz
# After --depfile: a file name from the shell's own completion, then a
# listing's command line, whose first word is no host option.
expect '<default>' '' --depfile ''
expect '<default>' '' --depfile list
expect 'NETCOLD|STRTCOLD|STRTNET|-H|-HELP|--output|' '' --depfile listing.d ''
expect 'STRTCOLD|STRTNET|' '' --depfile listing.d str
expect '--output|' '--output' --depfile listing.d --
expect 'FILECHAIN|' 'FILECHAIN' --depfile listing.d strtcold f
expect '/OUT|' '/OUT' --depfile listing.d /o
expect '\$SYSTEM.STARTUP.NETCOLD/|' '$SYSTEM.STARTUP.NETCOLD/' --depfile listing.d /OUT '$system.startup.n'
expect 'FILECHAIN|' 'FILECHAIN' --depfile listing.d /OUT x/ strtcold fi
# After --output: a file name, then a listing's command line, which may
# begin with --depfile FILE; each of the two once, in either order.
expect '<default>' '' --output ''
expect 'NETCOLD|STRTCOLD|STRTNET|-H|-HELP|--depfile|' '' --output listing.txt ''
expect '--depfile|' '--depfile' --output listing.txt --
expect '<default>' '' --output listing.txt --depfile ''
expect 'NETCOLD|STRTCOLD|STRTNET|-H|-HELP|' '' --output listing.txt --depfile listing.d ''
expect 'NETCOLD|STRTCOLD|STRTNET|-H|-HELP|' '' --depfile listing.d --output listing.txt ''
expect '' '' --output listing.txt --output
expect 'FILECHAIN|' 'FILECHAIN' --output listing.txt strtcold f
# Nothing after a host option that takes nothing.
expect '' '' --help ''
expect '' '' --version ''
expect '' '' --help str
# $ and \ typed unquoted, escaped, inside an open quote, and after closed quotes.
expect '\$SYSTEM.|<nospace>' '' '$sy'
expect '\$SYSTEM.|<nospace>' '' '\$sy'
expect '$SYSTEM.|<nospace>' '' "'\$sy"
expect '\$SYSTEM.|<nospace>' '' '"$sy'
expect '\$SYSTEM.STARTUP.NETCOLD|' '$SYSTEM.STARTUP.NETCOLD' '\$system.startup.n'
expect '$SYSTEM.STARTUP.NETCOLD|' '$SYSTEM.STARTUP.NETCOLD' "'\$system.startup.n"
expect '\$SYSTEM.STARTUP.NETCOLD|' '$SYSTEM.STARTUP.NETCOLD' '"$system.startup.n'
expect "'\$SYSTEM.STARTUP.'|<nospace>" '' "'\$SYSTEM.'sta"
expect '\\EAST.\$SYSTEM.STARTUP.EASTFILE|' '\EAST.$SYSTEM.STARTUP.EASTFILE' '\\east.\$system.startup.e'
expect '\EAST.$SYSTEM.STARTUP.EASTFILE|' '\EAST.$SYSTEM.STARTUP.EASTFILE' "'\\east.\$system.startup.e"
expect '\\EAST.\$SYSTEM.STARTUP.EASTFILE|' '\EAST.$SYSTEM.STARTUP.EASTFILE' '"\east.$system.startup.e'
expect '\\EAST.|\\PROD.|' '' '\\'
# A backslash typed unquoted escapes the next character: \e is e.
expect '' '' '\e'
# The run-option list: /OUT, its name, then the OBEY file.
expect '/OUT|' '/OUT' /
expect '/OUT|' '/OUT' /o
expect 'NETCOLD/|STRTCOLD/|STRTNET/|' '' /OUT ''
expect '\$SYSTEM.STARTUP.NETCOLD/|' '$SYSTEM.STARTUP.NETCOLD/' /out '$system.startup.n'
expect '\$SYSTEM.STARTUP.|<nospace>' '' /out '$system.sta'
expect '/OUT $SYSTEM.STARTUP.NETCOLD/|' '/OUT $SYSTEM.STARTUP.NETCOLD/' "'/OUT \$system.startup.n"
expect 'STRTCOLD|STRTNET|' '' /OUT 'x/' str
expect 'NETCOLD|' 'NETCOLD' "'/OUT \$SYSTEM.STARTUP.X/'" n
# After the file name: the key word, alone or after a comma.
expect 'FILECHAIN|\,FILECHAIN|' '' strtcold ''
expect 'FILECHAIN|' 'FILECHAIN' strtcold f
expect '\,FILECHAIN|' ',FILECHAIN' strtcold ,
expect 'strtcold\,FILECHAIN|' 'strtcold,FILECHAIN' strtcold,f
expect 'FILECHAIN|' 'FILECHAIN' /OUT x/ strtcold fi
expect '' '' strtcold filechain ''
# The command as typed: ~ from HOME, quotes and escapes removed; a word that
# names no executable file (nothing in it is expanded but ~) runs flatcmds
# from PATH.
command_word='~/my\ bin/flatcmds' expect 'STRTCOLD|STRTNET|' '' str
command_word="~/'my bin'/flatcmds" expect 'STRTCOLD|STRTNET|' '' str
command_word="\"$home/my bin\"/flatcmds" expect 'STRTCOLD|STRTNET|' '' str
command_word="'$home/my bin/flatcmds'" expect 'STRTCOLD|STRTNET|' '' str
command_word='"$HOME/my bin"/flatcmds' expect '' '' str
command_word='"$HOME/my bin"/flatcmds' search=$root/path expect 'STRTCOLD|STRTNET|' '' str
# Blanks inside the run-option list, before OUT and before its name.
expect 'OUT|' 'OUT' / ''
expect 'OUT|' 'OUT' / o
expect 'NETCOLD/|STRTCOLD/|STRTNET/|' '' / OUT ''
expect '\$SYSTEM.STARTUP.NETCOLD/|' '$SYSTEM.STARTUP.NETCOLD/' / OUT '$system.startup.n'

# The host options as flatcmds --help lists them from its table: the first
# word offers each but --complete, which is the shell's own; after each, what
# it takes: a name, a file name (the shell's own completion), or nothing.
offered='-H|-HELP|'
while read -r option takes _; do
    case $takes in
    NAME) expect 'NETCOLD|STRTCOLD|STRTNET|' '' "$option" '' ;;
    FILE) expect '<default>' '' "$option" '' ;;
    WORD) continue ;;
    *) expect '' '' "$option" '' ;;
    esac
    offered+="$option|"
done < <("$bin" --help | sed -n '/^Options of flatcmds/,/^Settings:/s/^  \(--[a-z]*\)/\1/p')
expect "$offered" '' -
[[ $offered == *--help\|* && $offered == *--output\|* ]] || { echo "FAIL: no host options read from --help"; ((++failed)); }

echo "bash completion: $passed passed, $failed failed"
((failed == 0))

# bash completion for flatcmds: Guardian names as flatcmds itself resolves
# them (flatcmds --complete), the run option /OUT with its closing /, the key
# word FILECHAIN and the options, --tree, --files and --check with their one
# name, --output and --depfile each with a file name and then a listing's
# words, nothing after --help and --version. Bash builtins only, so that it can be
# sourced on its own.

# The value of a word as typed, with the shell's quoting removed, in
# _flatcmds_value; in _flatcmds_quote the quote left open at its end (' or ",
# or empty), in _flatcmds_lead the part of the value before that quote, and in
# _flatcmds_style the last quote that the word opened.
_flatcmds_unquote() {
    local word=$1 c i
    _flatcmds_value= _flatcmds_quote= _flatcmds_lead= _flatcmds_style=
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $_flatcmds_quote == "'" ]]; then
            [[ $c == "'" ]] && _flatcmds_quote= || _flatcmds_value+=$c
        elif [[ $c == '\' && ( -z $_flatcmds_quote || ${word:i+1:1} == [\$\`\"\\] ) ]]; then
            _flatcmds_value+=${word:i+1:1}
            ((++i))
        elif [[ $c == "'" && -z $_flatcmds_quote ]] || [[ $c == '"' ]]; then
            if [[ $c == "$_flatcmds_quote" ]]; then
                _flatcmds_quote=
            else
                _flatcmds_quote=$c _flatcmds_lead=$_flatcmds_value _flatcmds_style=$c
            fi
        else
            _flatcmds_value+=$c
        fi
    done
}

# Adds the candidates, each a value that the word's value becomes, as they go
# into the command line in place of the word, so that $ and \ reach flatcmds
# as they stand. After an open quote, which readline keeps (and closes after a
# whole name), goes the rest of the value: as it is after ', escaped as double
# quotes need after ". A word whose quotes are closed is replaced whole, in
# its last quotes; a word without quotes is escaped (printf %q).
_flatcmds_offer() {
    local candidate text
    for candidate; do
        text=$candidate
        [[ -n $_flatcmds_quote ]] && text=${candidate:${#_flatcmds_lead}}
        if [[ $_flatcmds_style == '"' ]]; then
            text=${text//\\/\\\\}
            text=${text//\$/\\\$}
        fi
        case $_flatcmds_quote$_flatcmds_style in
        "''" | '""') ;;
        "'") text="'$text'" ;;
        '"') text="\"$text\"" ;;
        *) printf -v text '%q' "$candidate" ;;
        esac
        COMPREPLY+=("$text")
        _flatcmds_last=$candidate
    done
}

# Offers `head` followed by each Guardian name that `part` completes to, and
# `end` after each whole name (a node, volume or subvolume ends with its
# period and goes on).
_flatcmds_names() {
    local cmd=$1 head=$2 part=$3 end=${4-} name names=()
    while IFS= read -r name; do
        [[ $name == *. ]] || name+=$end
        names+=("$head$name")
    done < <("$cmd" --complete "$part" 2>/dev/null)
    _flatcmds_offer "${names[@]}"
}

# Offers `head` followed by each of the fixed words that begins with `part`
# (letters of either case).
_flatcmds_words() {
    local head=$1 part=$2 word
    shift 2
    for word; do
        [[ ${word^^} == "${part^^}"* ]] && _flatcmds_offer "$head$word"
    done
}

# The program that the command word runs, in _flatcmds_program: the word
# with its quoting removed and only a leading ~ or ~/ taken from $HOME (a
# typed word is never evaluated); flatcmds on PATH when that names no
# executable file.
_flatcmds_command() {
    _flatcmds_unquote "$1"
    _flatcmds_program=$_flatcmds_value
    [[ $1 == '~' || $1 == '~/'* ]] && _flatcmds_program=$HOME${_flatcmds_program:1}
    type -P -- "$_flatcmds_program" >/dev/null || _flatcmds_program=flatcmds
}

_flatcmds() {
    local cmd i text value
    # What the helpers leave for each other; local here, so that nothing is
    # left in the user's shell.
    local _flatcmds_value _flatcmds_quote _flatcmds_lead _flatcmds_style _flatcmds_last _flatcmds_program
    COMPREPLY=()
    _flatcmds_command "$1"
    cmd=$_flatcmds_program
    # --help and --version take nothing after them.
    ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[1]} == --help || ${COMP_WORDS[1]} == --version ]] && return 0
    # --tree, --files and --check take one OBEY file name and nothing after
    # it.
    if ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[1]} == --tree || ${COMP_WORDS[1]} == --files || ${COMP_WORDS[1]} == --check ]]; then
        _flatcmds_unquote "${COMP_WORDS[COMP_CWORD]}"
        ((COMP_CWORD == 2)) && _flatcmds_names "$cmd" "" "$_flatcmds_value"
        [[ ${#COMPREPLY[@]} -eq 1 && $_flatcmds_last == *. ]] && compopt -o nospace
        return 0
    fi
    # --output and --depfile, in either order and each once, take a file
    # name, which the shell's own file completion gives, and then a
    # listing's command line, which may begin with the other of the two.
    local first=1 taken= options=(-H -HELP --help --version --tree --files --check --output --depfile)
    while ((COMP_CWORD > first)) && [[ ${COMP_WORDS[first]} == --output || ${COMP_WORDS[first]} == --depfile ]] &&
        [[ $taken != *"${COMP_WORDS[first]}"* ]]; do
        if ((COMP_CWORD == first + 1)); then
            compopt -o default
            return 0
        fi
        taken+=" ${COMP_WORDS[first]}"
        first=$((first + 2))
    done
    if ((first > 1)); then
        options=(-H -HELP)
        [[ $taken == *--output* ]] || options+=(--output)
        [[ $taken == *--depfile* ]] || options+=(--depfile)
    fi
    # The text that flatcmds builds its startup message from, up to the word
    # being completed: the arguments joined with blanks.
    for ((i = first; i < COMP_CWORD; i++)); do
        _flatcmds_unquote "${COMP_WORDS[i]}"
        text+="$_flatcmds_value "
    done
    _flatcmds_unquote "${COMP_WORDS[COMP_CWORD]}"
    value=$_flatcmds_value
    text+=$value
    local blanks=${text%%[! ]*}
    text=${text#"$blanks"}
    if [[ $text == /* && $text != /*/* ]]; then
        # Inside the run-option list: the option, then the OUT name, each
        # after any blanks, as flatcmds reads them; a whole OUT name ends the
        # list with its /, so that the line is one that flatcmds takes.
        local list=${text#/}
        list=${list#"${list%%[! ]*}"}
        if [[ $list != *' '* ]]; then
            _flatcmds_words "${value:0:${#value}-${#list}}" "$list" OUT
        elif [[ ${list%% *} == [Oo][Uu][Tt] && ${list#* } != *[^\ ]*' '* ]]; then
            local name=${list##* }
            _flatcmds_names "$cmd" "${value:0:${#value}-${#name}}" "$name" /
        fi
    else
        # The parameter text: the OBEY file, then FILECHAIN.
        [[ $text == /* ]] && text=${text#/*/}
        local part=${text##*[ ,]}
        local before=${text:0:${#text}-${#part}}
        local head=${value:0:${#value}-${#part}}
        if [[ $before != *[^\ ,]* ]]; then
            _flatcmds_names "$cmd" "$head" "$part"
            ((COMP_CWORD == first)) && _flatcmds_words "" "$value" "${options[@]}"
        elif [[ $before != *[^\ ,]*[\ ,]*[^\ ,]* ]]; then
            _flatcmds_words "$head" "$part" FILECHAIN
            [[ -z $value ]] && _flatcmds_words "" "" ,FILECHAIN
        fi
    fi
    # A node, volume or subvolume is completed further: no blank after it.
    [[ ${#COMPREPLY[@]} -eq 1 && $_flatcmds_last == *. ]] && compopt -o nospace
    return 0
}

complete -F _flatcmds flatcmds

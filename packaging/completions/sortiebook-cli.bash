# bash completion for sortiebook-cli                                   -*- shell-script -*-
#
# The commands, the options each command takes and the values of the options that take one;
# after --pilot (-p), the names of the pilots of the log files already on the line, as
# `sortiebook-cli pilots` lists them. A log file, and --output's file, complete as file names.
#
# A new option goes into the lists of the commands it applies to; one that takes a value goes
# into _sortiebook_cli_valued too, and its values, if they are a fixed few, into the case in
# _sortiebook_cli.

_sortiebook_cli_commands="pilots report summary sorties"
# Before a command.
_sortiebook_cli_global="--help -h --version -V"
declare -gA _sortiebook_cli_options=(
    [pilots]="--codepage --help -h"
    [report]="--pilot -p --squadron --all-pilots --coop --dogfight --missions --every-sortie --since --until --columns --tabs --format -f --csv-for-spreadsheets --output -o --follow --codepage --help -h"
    [summary]="--pilot -p --squadron --all-pilots --coop --dogfight --missions --every-sortie --combat --since --until --format -f --csv-for-spreadsheets --output -o --follow --codepage --help -h"
    [sorties]="--pilot -p --all-pilots --coop --dogfight --format -f --csv-for-spreadsheets --output -o --follow --codepage --help -h"
)
# The options followed by a value.
_sortiebook_cli_valued="--pilot -p --squadron --missions --since --until --columns --format -f --output -o --codepage"

# A word as the shell would pass it: quotes and escapes taken away, ~ expanded; a word that
# would run or match anything is left as it is.
_sortiebook_cli_dequote() {
    local word=$1
    if [[ $word != *[\$\`\(\)\;\&\|\<\>\*\?\[\{]* ]]; then
        eval "word=$word" 2>/dev/null || word=$1
    fi
    printf '%s' "$word"
}

# The log files on the line, dequoted, into the array _sortiebook_cli_logs (but -, standard
# input, which is no file to read the pilots of); the command into _sortiebook_cli_command,
# the --codepage given into _sortiebook_cli_codepage; _sortiebook_cli_ended set once a --
# has ended the options.
_sortiebook_cli_scan() {
    _sortiebook_cli_command= _sortiebook_cli_codepage= _sortiebook_cli_ended= _sortiebook_cli_logs=()
    local i word
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -n $_sortiebook_cli_ended || $word != -?* ]]; then
            if [[ -z $_sortiebook_cli_command ]]; then
                _sortiebook_cli_command=$word
            elif [[ $word != - ]]; then
                _sortiebook_cli_logs+=("$(_sortiebook_cli_dequote "$word")")
            fi
        elif [[ $word == -- ]]; then
            _sortiebook_cli_ended=1
        elif [[ " $_sortiebook_cli_valued " == *" $word "* ]]; then
            [[ $word == --codepage ]] && _sortiebook_cli_codepage=${words[i + 1]}
            ((i++))
        elif [[ $word == --codepage=* ]]; then
            _sortiebook_cli_codepage=${word#*=}
        fi
    done
}

_sortiebook_cli() {
    local cur prev words cword split
    # '=' stays inside a word: pilots' names have it ("=Ber=Haval").
    _init_completion -s -n = || return

    local _sortiebook_cli_command _sortiebook_cli_codepage _sortiebook_cli_ended
    local -a _sortiebook_cli_logs
    _sortiebook_cli_scan
    local command=$_sortiebook_cli_command
    local -a candidates=()

    # After --, every word is a log.
    [[ -n $_sortiebook_cli_ended ]] && prev=

    case $prev in
        --pilot | -p)
            ((${#_sortiebook_cli_logs[@]})) || return
            local program
            program=$(_sortiebook_cli_dequote "${words[0]}")
            mapfile -t candidates < <("$program" pilots "${_sortiebook_cli_logs[@]}" \
                ${_sortiebook_cli_codepage:+--codepage "$_sortiebook_cli_codepage"} 2>/dev/null |
                tr -d '\r')
            # The shell quotes what a name holds (blanks, quotes) as it quotes a file's name.
            compopt -o filenames 2>/dev/null
            ;;
        --missions) candidates=(net any) ;;
        --format | -f)
            candidates=(text csv json)
            [[ $command == summary ]] && candidates+=(html)
            ;;
        --codepage) candidates=(1250 1251 1252) ;;
        --columns)
            # A comma list: the names after the last comma; all and none stand alone.
            local done=
            [[ $cur == *,* ]] && done=${cur%,*},
            candidates=(date mission time elapsed aircraft status)
            [[ -z $done ]] && candidates+=(all none)
            local name
            for name in "${candidates[@]}"; do
                [[ $done$name == "$cur"* ]] && COMPREPLY+=("$done$name")
            done
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} != all && ${COMPREPLY[0]} != none ]] &&
                compopt -o nospace 2>/dev/null
            return
            ;;
        --output | -o)
            _filedir
            return
            ;;
        *)
            if [[ " $_sortiebook_cli_valued " == *" $prev "* ]]; then
                return # a value with no fixed few
            elif [[ $split == false && $cur == -* && -z $_sortiebook_cli_ended ]]; then
                if [[ -n $command ]]; then
                    candidates=(${_sortiebook_cli_options[$command]})
                else
                    candidates=($_sortiebook_cli_global)
                fi
            elif [[ -z $command ]]; then
                candidates=($_sortiebook_cli_commands)
            else
                _filedir
                return
            fi
            ;;
    esac

    local candidate
    for candidate in "${candidates[@]}"; do
        [[ $candidate == "$cur"* ]] || continue
        # The shell replaces only what follows the word's last '='.
        [[ $cur == *=* && $COMP_WORDBREAKS == *=* ]] && candidate=${candidate#"${cur%=*}="}
        COMPREPLY+=("$candidate")
    done
} &&
    complete -F _sortiebook_cli sortiebook-cli

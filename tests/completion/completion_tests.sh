#!/usr/bin/env bash
# sortiebook-cli's completions. The bash one, loaded as bash-completion loads it, driven the way bash
# drives it: COMP_WORDS split at blanks and at COMP_WORDBREAKS, COMP_CWORD, COMP_LINE and
# COMP_POINT set, the function called, COMPREPLY read; the fish one through fish's own
# `complete -C`; the zsh one read by zsh. Pilot names come from the real sortiebook-cli on
# the logs of the line. Each must offer every option sortiebook-cli --help lists.
#   completion_tests.sh SORTIEBOOK_CLI SAMPLE_LOG BASH_COMPLETION ZSH_COMPLETION FISH_COMPLETION
set -uo pipefail
cli=$1 sample=$2 completion=$3 zsh_completion=$4 fish_completion=$5

. /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
. "$completion"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

[[ $(complete -p sortiebook-cli 2>/dev/null) == "complete -F _sortiebook_cli sortiebook-cli" ]] ||
  fail "complete -p sortiebook-cli: $(complete -p sortiebook-cli 2>&1)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A log in code page 1251: its pilot is Иван read as 1251, Èâàí read as 1252.
printf '[Apr 30, 2014 10:33:31 PM] Mission: net/coop/x.mis is Playing\r\n[10:33:31 PM] Mission BEGIN\r\n[10:35:17 PM] \xc8\xe2\xe0\xed:Stork-B2(0) seat occupied by \xc8\xe2\xe0\xed at 1.0 2.0\r\n' \
  >"$work/cyrillic.lst"

# The words of LINE as bash splits them (no quotes in the lines below), the last being the
# one completed; then the completion's answer, sorted, one a line.
complete_line() {
  local line=$1 word
  COMP_WORDS=()
  for word in $line; do
    while [[ $word =~ ^([^=:]*)([=:]+)(.*)$ ]]; do
      [[ -n ${BASH_REMATCH[1]} ]] && COMP_WORDS+=("${BASH_REMATCH[1]}")
      COMP_WORDS+=("${BASH_REMATCH[2]}")
      word=${BASH_REMATCH[3]}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
  done
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  COMPREPLY=()
  _sortiebook_cli sortiebook-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

# Line completed | the answer, sorted and joined by blanks ("" for none: the shell then
# completes file names).
cases=(
  "X |pilots report sorties summary"
  "X su|summary"
  "X so|sorties"
  "X -|--help --version -V -h"
  "X pilots LOG -|--codepage --help -h"
  "X report LOG --|--all-pilots --codepage --columns --coop --csv-for-spreadsheets --dogfight --every-sortie --follow --format --help --missions --output --pilot --since --squadron --tabs --until"
  "X report LOG -|--all-pilots --codepage --columns --coop --csv-for-spreadsheets --dogfight --every-sortie --follow --format --help --missions --output --pilot --since --squadron --tabs --until -f -h -o -p"
  "X summary LOG --|--all-pilots --codepage --combat --coop --csv-for-spreadsheets --dogfight --every-sortie --follow --format --help --missions --output --pilot --since --squadron --until"
  "X sorties LOG --|--all-pilots --codepage --coop --csv-for-spreadsheets --dogfight --follow --format --help --output --pilot"
  "X sorties LOG -|--all-pilots --codepage --coop --csv-for-spreadsheets --dogfight --follow --format --help --output --pilot -f -h -o -p"
  "X summary LOG --pi|--pilot"
  "X summary LOG --cs|--csv-for-spreadsheets"
  "X report LOG --format |csv json text"
  "X report LOG -f |csv json text"
  "X summary LOG --format |csv html json text"
  "X summary LOG -f |csv html json text"
  "X sorties LOG --format |csv json text"
  "X sorties LOG -f c|csv"
  "X report LOG --missions |any net"
  "X pilots LOG --codepage |1250 1251 1252"
  "X sorties LOG --codepage |1250 1251 1252"
  "X report LOG --columns |aircraft all date elapsed mission none status time"
  "X report LOG --columns date,|date,aircraft date,date date,elapsed date,mission date,status date,time"
  "X report LOG --columns date,el|date,elapsed"
  "X report LOG --since |"
  "X summary LOG --until 2014-|"
  "X report LOG --squadron =|"
  "X report LOG --since 2014-01-01 --until 2014-12-31 --pilot Marl|Marlow"
  "X summary LOG --squadron =Tus= --pilot Marl|Marlow"
  "X report LOG --pilot Marl|Marlow"
  "X report LOG -p Marl|Marlow"
  "X sorties LOG --pilot Marl|Marlow"
  "X sorties LOG -f json -p Tinm|Tinman"
  "X report LOG --pilot Ol|Old Moose"
  "X report LOG --pilot Jö|Jörg Falke"
  "X report LOG --pilot =Mar=|Tenloha"
  "X report LOG --pilot =Tus=|Anber Bergolten"
  "X report LOG --pilot=Mar|Marlow Marquin Marquinmir Marvika"
  "X report LOG --pilot Marlow --pilot Marq|Marquin Marquinmir"
  "X summary LOG -p Marlow -p Tinman -p Old|Old Moose"
  "X report LOG --pilot Marlow -|--all-pilots --codepage --columns --coop --csv-for-spreadsheets --dogfight --every-sortie --follow --format --help --missions --output --pilot --since --squadron --tabs --until -f -h -o -p"
  "X report --pilot Marl|"
  "X report - --pilot Marl|"
  "X report - LOG --pilot Marl|Marlow"
  "X report LOG --output - --pilot Marl|Marlow"
  "X report LOG --coop --pilot Tinm|Tinman"
  "X report LOG --csv-for-spreadsheets --format csv --pilot Tinm|Tinman"
  "X report CYR --pilot |Èâàí"
  "X report CYR --codepage 1251 --pilot |Иван"
  "X report --codepage=1251 CYR --pilot |Иван"
  "X report CYR LOG --codepage 1251 --pilot Ив|Иван"
  "X sorties CYR --codepage 1251 -p |Иван"
  "X report LOG --pilot Marlow --output DIR/cy|DIR/cyrillic.lst"
  "X report LOG --pilot Marlow -o DIR/cy|DIR/cyrillic.lst"
  "X report LOG -- DIR/cy|DIR/cyrillic.lst"
  "X report -- --pilot DIR/cy|DIR/cyrillic.lst"
)
# Standard input holds a log: a - on the line, standard input as a log, is no file whose
# pilots can be read, and reading it would take what the shell's input holds.
for entry in "${cases[@]}"; do
  line=${entry%%|*} expected=${entry#*|}
  line=${line//X/$cli} line=${line//LOG/$sample} line=${line//CYR/$work/cyrillic.lst} line=${line//DIR/$work} expected=${expected//DIR/$work}
  actual=$(complete_line "$line" <"$sample")
  [[ $actual == "$expected" ]] || fail "${entry%%|*}: expected [$expected], got [$actual]"
done

# fish, the program found on PATH as a user's is.
fish_cases=(
  "X |pilots report sorties summary"
  "X -|--help --version -V -h"
  "X sorties LOG --|--all-pilots --codepage --coop --csv-for-spreadsheets --dogfight --follow --format --help --output --pilot"
  "X sorties LOG -f |csv json text"
  "X summary LOG --s|--since --squadron"
  "X report LOG --since |"
  "X report LOG --format |csv json text"
  "X summary LOG --format |csv html json text"
  "X pilots LOG --|--codepage --help"
  "X report LOG --pilot =Tus|=Tus=Anber =Tus=Bergolten"
  "X report LOG --pilot Ol|Old Moose"
  "X report LOG -p Marlow --pilot Marq|Marquin Marquinmir"
  "X sorties - LOG -f csv -p Tinm|Tinman"
  "X report - --pilot Marl|"
  "X report CYR --codepage 1251 --pilot |Иван"
  "X sorties CYR --codepage 1251 -p |Иван"
  "X report LOG --columns date,el|date,elapsed"
)
for entry in "${fish_cases[@]}"; do
  line=${entry%%|*} expected=${entry#*|}
  line=${line//X/sortiebook-cli} line=${line//LOG/$sample} line=${line//CYR/$work/cyrillic.lst}
  actual=$(PATH=$(dirname "$cli"):$PATH fish --no-config -c 'source $argv[1]; complete -C $argv[2]' \
    "$fish_completion" "$line" <"$sample" | cut -f1 | LC_ALL=C sort | paste -sd ' ')
  [[ $actual == "$expected" ]] || fail "fish: ${entry%%|*}: expected [$expected], got [$actual]"
done

zsh -n "$zsh_completion" || fail "zsh cannot read $zsh_completion"

# Every option of sortiebook-cli's --help is offered by each shell's completion.
options=$("$cli" --help | sed -n 's/^  \(-[^ ]*\(, -[^ ]*\)*\).*/\1/p' | tr -d , | tr ' ' '\n' | sort -u)
[[ -n $options ]] || fail "no options read from sortiebook-cli --help"
for file in "$completion" "$zsh_completion" "$fish_completion"; do
  for option in $options; do
    word=$option
    # fish names an option without its leading dashes: -l pilot, -s p.
    [[ $file == "$fish_completion" ]] && word=${option#-} word=${word#-}
    grep -qE -- "(^|[ \"'()\[])$word([][ \"')=:]|$)" "$file" ||
      fail "$(basename "$file") lacks $option"
  done
done

[[ $failures -eq 0 ]] && echo "completions: every case passed"
exit $((failures != 0))

#!/usr/bin/env bash
# Usage: check-completion.sh COMPLETION_FOLDER
# Completes command lines as bash would with the installed bash-completion and compares
# what is offered. Exits 77 (skipped) where bash-completion is not installed.
set -uo pipefail
folder=$1
library=/usr/share/bash-completion/bash_completion
[[ -r $library ]] || { echo "bash-completion is not installed"; exit 77; }
source "$library"
for script in orvanta orvanta-build orvanta-listing; do source "$folder/$script"; done

status=0
# expect "LINE" "OFFERED": LINE ends where the cursor is.
expect() {
  local line=$1 want=$2 command=${1%% *}
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local function
  function=$(complete -p "$command" | sed -E 's/.*-F ([^ ]+).*/\1/')
  "$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got="${COMPREPLY[*]}"
  if [[ $got != "$want" ]]; then
    echo "\"$line\": offered \"$got\", expected \"$want\""
    status=1
  fi
}

commands='properties ribs hoops rings petals offset template performance flux cook reaim check offset-focus radio pattern'
expect 'orvanta-build ' "$commands"
expect 'orvanta-build --surface rings ' "$commands"
expect 'orvanta-build --surface=rings ' "$commands"
expect 'orvanta-build --unit mm ri' 'ribs rings'
# --curve takes no value: the word after it is the command.
expect 'orvanta-build --curve co' 'cook'
expect 'orvanta-build --curve cook ' ''
expect 'orvanta-build --surface rings rings ' ''
expect 'orvanta-build properties ' ''
expect 'orvanta-build --format ' 'text csv json xlsx pdf svg dxf png'
expect 'orvanta-build --surface ' 'smooth rings petals facets'
expect 'orvanta-build --help ' ''
expect 'orvanta-build --tilt ' "$commands"
expect 'orvanta-build --drop-outliers --unit mm che' 'check'
expect 'orvanta-build --ti' '--tilt'
expect 'orvanta-build --frequency 10368 --span 20 pat' 'pattern'
expect 'orvanta-build --fe' '--feed-q --feed-at'
expect 'orvanta-listing --s' '--segments'
expect 'orvanta-listing --' '--segments --coefficients --length --help --version'
expect 'orvanta-listing 36 ' ''
expect 'orvanta --' '--help --version'
expect 'orvanta ' '--help --version'
exit $status

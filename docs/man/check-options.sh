#!/usr/bin/env bash
# Usage: check-options.sh TOOL PAGE.scd [COMPLETION]
# The manual page (and the completion) name exactly the options TOOL's --help lists, so
# an option added to a tool cannot go undocumented and a dropped one cannot linger.
set -euo pipefail
tool=$1 page=$2 completion=${3:-}

options() { grep -oE -- '--[a-z][a-z-]*' | sort -u; }

help=$("$tool" --help | options)
check() {
  local what=$1 found=$2
  local missing extra
  missing=$(comm -23 <(echo "$help") <(echo "$found"))
  extra=$(comm -13 <(echo "$help") <(echo "$found"))
  [[ -z $missing ]] || echo "$what does not name: $missing"
  [[ -z $extra ]] || echo "$what names options --help does not list: $extra"
  [[ -z $missing && -z $extra ]]
}

status=0
check "$page" "$(options <"$page")" || status=1
if [[ -n $completion ]]; then
  check "$completion" "$(options <"$completion")" || status=1
fi
exit $status

#!/usr/bin/env bash
# Usage: bench/tools_startup.sh [RUNS]
# orvanta-build as a whole process against orvanta-listing, measured in the same run: each
# command and its floor started in turn RUNS times (default 101), medians of the wall time
# from start to exit and their ratio. Goal: a table command at most 1.5x orvanta-listing.
# Environment: BUILD_DIR (default build).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-101}
source "$here/scripts/setup.sh"
orvanta_install_missing
build=${BUILD_DIR:-$ORVANTA_BUILD}
cmake --build "$build" --target orvanta-build orvanta-listing orvanta-process-time >/dev/null
build_tool=$build/src/tools/orvanta-build
listing=$build/src/tools/orvanta-listing
timer=$build/bench/orvanta-process-time

measure() {  # name, then the command's arguments; the floor is orvanta-listing 36 9
  local name=$1
  shift
  read -r us _ floor_us _ ratio < <("$timer" "$runs" "$build_tool" "$@" -- "$listing" 36 9)
  printf '%-44s %7s us   orvanta-listing 36 9 %6s us   ratio %s\n' "$name" "$us" "$floor_us" "$ratio"
}
# The largest tables against the largest listing.
measure_large() {
  local name=$1
  shift
  read -r us _ floor_us _ ratio < <("$timer" "$runs" "$build_tool" "$@" -- "$listing" --segments 1000 32766 100)
  printf '%-44s %7s us   orvanta-listing, S=1000 %6s us   ratio %s\n' "$name" "$us" "$floor_us" "$ratio"
}

measure "--help" --help
measure "properties 36 9" properties 36 9
measure "ribs 36 9" ribs 36 9
measure "--format csv template 36 9" --format csv template 36 9
for format in svg dxf pdf; do
  measure "--format $format --output - ribs 36 9" --format "$format" --output - ribs 36 9
done
for table in ribs hoops rings offset; do
  measure_large "--segments 1000 $table 32766 100" --segments 1000 --thickness 0.5 "$table" 32766 100
done

#!/usr/bin/env bash
# Usage: bench/startup.sh [RUNS]
# Start-up against its floor, measured in the same run: the time from starting the program
# to its mapped main window, and its peak memory, each as a ratio to a hello-world Qt
# window started the same way. Both run in turn on one private virtual X server; the
# first start of each is a warm-up and not counted. Prints medians and the ratios.
# Environment: BUILD_DIR (default build).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-21}
source "$here/scripts/setup.sh"
ORVANTA_PACKAGES+=(xvfb x11-utils libxcb1-dev)
orvanta_install_missing
build=${BUILD_DIR:-$ORVANTA_BUILD}
cmake --build "$build" --target orvanta orvanta-hello-window orvanta-startup-watch >/dev/null
program=$build/src/app/orvanta
hello=$build/bench/orvanta-hello-window
watch=$build/bench/orvanta-startup-watch

work=$(mktemp -d)
cleanup() {
  [[ -n ${x_pid:-} ]] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd picks a free display, so two runs never share one; -noreset keeps the server
# from resetting, and refusing connections for a moment, each time the last client leaves.
exec {fd}>"$work/display"
Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
x_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
if ! xdpyinfo >/dev/null 2>&1; then
  echo "startup.sh: the virtual X server did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work

"$watch" "$hello" >/dev/null
"$watch" "$program" >/dev/null
for _ in $(seq "$runs"); do
  "$watch" "$hello" >>"$work/hello"
  "$watch" "$program" >>"$work/orvanta"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
hello_ms=$(cut -d' ' -f1 "$work/hello" | median)
orvanta_ms=$(cut -d' ' -f1 "$work/orvanta" | median)
hello_kb=$(cut -d' ' -f2 "$work/hello" | median)
orvanta_kb=$(cut -d' ' -f2 "$work/orvanta" | median)
awk -v hm="$hello_ms" -v om="$orvanta_ms" -v hk="$hello_kb" -v ok="$orvanta_kb" -v n="$runs" 'BEGIN {
  printf "start to mapped window, median of %d: orvanta %.1f ms, hello-world %.1f ms, ratio %.2f\n", n, om, hm, om / hm
  printf "peak memory, median: orvanta %d KiB, hello-world %d KiB, ratio %.2f\n", ok, hk, ok / hk
}'

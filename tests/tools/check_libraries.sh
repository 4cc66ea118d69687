#!/usr/bin/env bash
# Usage: check_libraries.sh ORVANTA_BUILD ORVANTA_BUILD_VECTOR
# A table command loads no Qt, and an SVG or DXF none of Qt's GUI libraries: every library
# the two programs load (ldd, so that one pulled in by another counts too).
set -u
status=0
if ldd "$1" | grep -E 'libQt6'; then
  echo "$1 loads Qt"
  status=1
fi
if ldd "$2" | grep -E 'libQt6(Gui|Widgets|PrintSupport|Svg)'; then
  echo "$2 loads Qt's GUI libraries"
  status=1
fi
ldd "$1" >/dev/null && ldd "$2" >/dev/null || status=1
exit $status

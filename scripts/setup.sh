# Shared set-up for scripts/run, scripts/test and scripts/screenshot (sourced, not run).
# Installs what is missing with apt-get, then configures and builds into build/.
set -euo pipefail

ORVANTA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ORVANTA_BUILD=${ORVANTA_BUILD:-$ORVANTA_ROOT/build}

ORVANTA_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 libgl-dev
  libbenchmark-dev libdxflib-dev libxlsxwriter-dev
  fontconfig fonts-dejavu-core
  # What the tests read the files back with.
  poppler-utils python3-ezdxf python3-lxml python3-openpyxl bash-completion
)

# What scripts/package and the CI's package checks need beyond the build.
ORVANTA_PACKAGING_PACKAGES=(
  scdoc gzip dpkg-dev fakeroot file lintian appstream desktop-file-utils man-db
)

# What scripts/check-format needs.
ORVANTA_FORMAT_PACKAGES=(clang-format)

# Packages that only some scripts need are appended by the caller before orvanta_setup.
orvanta_install_missing() {
  local missing=()
  local pkg
  for pkg in "${ORVANTA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

orvanta_build() {
  local build_dir=${1:-$ORVANTA_BUILD}
  shift || true
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$ORVANTA_ROOT" -B "$build_dir" -G Ninja "$@"
  fi
  # ORVANTA_TARGETS, when set, names the only targets to build.
  local targets=()
  [ -n "${ORVANTA_TARGETS:-}" ] && targets=(--target ${ORVANTA_TARGETS})
  cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
}

orvanta_setup() {
  orvanta_install_missing
  orvanta_build "$ORVANTA_BUILD"
}

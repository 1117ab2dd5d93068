# Shared by run.sh and test.sh: install what is missing on Debian 12, then configure and build.
#   QUOVANE_JOBS   parallel build jobs (default: the number of processors)
set -euo pipefail

QUOVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QUOVANE_JOBS="${QUOVANE_JOBS:-$(nproc)}"
QUOVANE_PACKAGES=(
  cmake g++ make ninja-build pkg-config lld
  qt6-base-dev qt6-translations-l10n
  libsqlite3-dev unixodbc-dev odbcinst tdsodbc libsqliteodbc
  libxlsxwriter-dev zlib1g-dev
  libsodium-dev python3-openpyxl
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei fonts-wqy-zenhei fonts-liberation
  xvfb xauth
  # The tests' own look at a desktop where the program as built shows its windows
  libxcb1-dev
  poppler-utils
  libcups2-dev
  # The print server the tests start for themselves (cupsd), and the tools to try printing by hand
  cups-daemon cups-client
  clang-format git
)

# Installs the packages that are not installed yet; does nothing (and needs no root) when none is
# missing.
quovane_install() {
  local missing=()
  for p in "${QUOVANE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
      exit 1
    fi
    sudo="sudo"
  fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# quovane_build BUILD_DIR [cmake configure args...] [-- targets...]
# Configures and builds; without targets everything is built.
quovane_build() {
  local dir="$1"; shift
  local conf=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do conf+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  for t in "$@"; do targets+=(--target "$t"); done
  # A compiler cache, when the machine has one, makes rebuilds in other work trees cheap.
  if command -v ccache >/dev/null; then conf=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache "${conf[@]}"); fi
  # Ninja schedules a large build with less overhead than make; a folder configured with make
  # before keeps it.
  if [ ! -f "$dir/CMakeCache.txt" ]; then conf=(-G Ninja "${conf[@]}"); fi
  cmake -S "$QUOVANE_ROOT" -B "$dir" "${conf[@]}"
  cmake --build "$dir" -j "$QUOVANE_JOBS" "${targets[@]}"
}

# Shared by run.sh and test.sh: install the Debian packages that are missing,
# then configure (once) and build a build tree incrementally.

TOCKABELLE_PACKAGES=(
  cmake ninja-build g++ pkg-config python3
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsdl2-dev
  libgtest-dev libbenchmark-dev
  xvfb openbox xdotool wmctrl x11-utils x11-apps imagemagick
  faketime libfaketime
  fonts-ipafont-gothic
  qt6-translations-l10n
  dpkg-dev desktop-file-utils appstream
)

install_missing_packages() {
  local missing=()
  local package
  for package in "${TOCKABELLE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_tree DIR [cmake options...]
build_tree() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    # Rebuilds of several trees (plain, sanitized, other checkouts) share one
    # compiler cache where the machine has one.
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@"
  fi
  cmake --build "$dir"
}

# Shared by run.sh and test.sh: install the Debian packages that are missing,
# then configure (once) and build a build tree incrementally.

TOCKABELLE_PACKAGES=(
  cmake ninja-build g++ pkg-config python3
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libxcb-shm0-dev libxcb-shape0-dev libx11-dev
  libsdl2-dev
  libxcb1-dev
  libgtest-dev libbenchmark-dev
  clang libclang-rt-dev
  xvfb xcompmgr openbox xdotool wmctrl x11-utils x11-apps x11-xserver-utils imagemagick
  sway grim xwayland qt6-wayland wtype
  mutter kwin-wayland weston dbus-daemon libgl1-mesa-dri
  faketime libfaketime strace
  dosfstools exfatprogs exfat-fuse
  fonts-ipafont-gothic
  qt6-translations-l10n qt6-l10n-tools locales lintian
  dpkg-dev desktop-file-utils appstream
  dbus-x11 at-spi2-core python3-pyatspi
)

# The Windows build of the core and Wine to run its tests. Installed when the
# machine can; without them the Windows tests are reported as skipped.
TOCKABELLE_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  wine wine64
)

# install_missing_packages [PACKAGE...]: the project's packages by default.
install_missing_packages() {
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${TOCKABELLE_PACKAGES[@]}")
  local missing=()
  local package
  for package in "${wanted[@]}"; do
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

# The Windows packages, where the machine can install them; never fatal.
install_windows_packages() {
  install_missing_packages "${TOCKABELLE_WINDOWS_PACKAGES[@]}" ||
    echo "Could not install the Windows build packages; the Windows tests will be skipped."
}

# configure_tree DIR [cmake options...]: configures DIR once.
configure_tree() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    # Rebuilds of several trees (plain, sanitized, other checkouts) share one
    # compiler cache where the machine has one.
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@"
  fi
}

# build_tree DIR [cmake options...]: configures DIR once and builds all of it.
build_tree() {
  configure_tree "$@" && cmake --build "$1"
}

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit, widget and
# end-to-end tests, then the unit and widget tests again built with
# AddressSanitizer and UndefinedBehaviorSanitizer, the wave device's tests
# with ThreadSanitizer, then the fuzz targets' corpora replayed once,
# then the core's unit tests built for Windows (MinGW-w64) and run under Wine.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing_packages
install_windows_packages
build_tree build
build_tree build-sanitize -DTOCKABELLE_SANITIZE=ON -DTOCKABELLE_BENCH=OFF
build_tree build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTOCKABELLE_FUZZ=ON

status=0
(cd build && ctest --output-on-failure) || status=1
# Qt and fontconfig keep caches alive until exit; leaks are not what we look for here.
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -L 'unit|widget') || status=1
# ThreadSanitizer where SDL's audio thread meets the GUI thread: only the wave
# device's tests are built. Run without address randomisation where that is
# allowed: some kernels make it too wide for ThreadSanitizer's memory layout.
if configure_tree build-tsan -DTOCKABELLE_SANITIZE_THREAD=ON -DTOCKABELLE_BENCH=OFF &&
  cmake --build build-tsan --target WaveDevice_test; then
  fixed_layout=(setarch "$(uname -m)" -R)
  "${fixed_layout[@]}" true 2>/dev/null || fixed_layout=()
  (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 \
    "${fixed_layout[@]}" ctest --output-on-failure -R '^WaveDevice_test$') || status=1
else
  status=1
fi
(cd build-fuzz && ctest --output-on-failure -L fuzz) || status=1

# Windows: a test that could not start Wine is reported as skipped (with the
# reason in its output), never as passed.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  if build_tree build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTOCKABELLE_CORE_ONLY=ON; then
    (cd build-windows && ctest --output-on-failure -L wine) || status=1
    if grep -q "^SKIPPED:" build-windows/Testing/Temporary/LastTest.log 2>/dev/null; then
      echo "Windows tests skipped: $(grep -m1 '^SKIPPED:' build-windows/Testing/Temporary/LastTest.log)"
    fi
  else
    status=1
  fi
else
  echo "SKIPPED: Windows tests: the MinGW-w64 compiler (g++-mingw-w64-x86-64-posix) is not installed"
fi
exit $status

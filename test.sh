#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit, widget and
# end-to-end tests, then the unit tests again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets' corpora replayed once.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_missing_packages
build_tree build
build_tree build-sanitize -DTOCKABELLE_SANITIZE=ON -DTOCKABELLE_BENCH=OFF
build_tree build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTOCKABELLE_FUZZ=ON

status=0
(cd build && ctest --output-on-failure) || status=1
# Qt and fontconfig keep caches alive until exit; leaks are not what we look for here.
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -L unit) || status=1
(cd build-fuzz && ctest --output-on-failure -L fuzz) || status=1
exit $status

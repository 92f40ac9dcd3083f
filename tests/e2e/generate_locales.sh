#!/usr/bin/env bash
# generate_locales.sh DIR NAME...: compiles each locale (ja_JP.UTF-8, ...) from
# the system's locale sources into DIR, for LOCPATH=DIR; needs no root and
# leaves the system's locales alone. Locales already there are kept.
set -u
source "$(dirname "$0")/lib.sh"
dir=${1:?usage: generate_locales.sh DIR NAME...}
shift
for name in "$@"; do generate_locale "$dir" "$name" || exit 1; done

#!/usr/bin/env bash
# catalogue_follows_ts.sh SOURCE_DIR WORK_DIR CMAKE GENERATOR: a text
# translated in the .ts file is in the catalogue on the next build, and a
# translation changed there changes too, without a fresh configure. A small
# project generates a catalogue by the build's own rule
# (translations/Catalogue.cmake) from a copy of tockabelle_en.ts, which is
# edited between two builds. (What the catalogue holds and how the core reads
# it is Catalogue_test's part; this compiles nothing, to stay quick.)
set -eu
source_dir=${1:?usage: catalogue_follows_ts.sh SOURCE_DIR WORK_DIR CMAKE GENERATOR}
work=${2:?}
cmake=${3:?}
generator=${4:?}

rm -rf "$work"
mkdir -p "$work/project"
cp "$source_dir/translations/tockabelle_en.ts" "$work/project/texts.ts"
cat >"$work/project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(CatalogueFollowsTs LANGUAGES NONE)
include($source_dir/translations/Catalogue.cmake)
add_custom_target(texts ALL)
tockabelle_catalogue(texts \${CMAKE_CURRENT_SOURCE_DIR}/texts.ts EnglishCatalogue)
EOF
"$cmake" -S "$work/project" -B "$work/build" -G "$generator" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }

catalogue=$work/build/EnglishCatalogue.cpp
failed=0
build() {
  "$cmake" --build "$work/build" >>"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
}
expect() {  # expect CONTEXT SOURCE TRANSLATION: the catalogue holds that entry
  local entry="{\"$1\", \"$2\", \"$3\"},"
  # An entry spans two lines: read the file as one.
  if tr -s ' \n' ' ' <"$catalogue" | grep -qF "$entry"; then
    echo "ok: $1 / $2 -> $3"
  else
    echo "FAILED: no entry $entry"
    failed=1
  fi
}
absent() {  # absent TEXT: no entry holds it
  if grep -qF "\"$1\"" "$catalogue"; then
    echo "FAILED: \"$1\" is in the catalogue"
    failed=1
  fi
}

build
expect CheckedMath "整数オーバーフロー" "Integer overflow"
absent "足し算の桁あふれ"

# A new message in an existing context, as update_translations and a
# translator leave it, and a translation reworded.
sed -i 's|<source>整数オーバーフロー</source>|<source>足し算の桁あふれ</source>\
        <translation>Addition overflow</translation>\
    </message>\
    <message>\
        &|' "$work/project/texts.ts"
sed -i 's|<translation>Integer overflow</translation>|<translation>Whole number overflow</translation>|' "$work/project/texts.ts"
build
expect CheckedMath "足し算の桁あふれ" "Addition overflow"
expect CheckedMath "整数オーバーフロー" "Whole number overflow"
absent "Integer overflow"

[ $failed = 0 ] && rm -rf "$work"
exit $failed

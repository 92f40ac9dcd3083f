#!/usr/bin/env bash
# texts_marked.sh SOURCE_DIR: every Japanese text in the program's sources goes
# through the translation (tr(), platform::Tr, QT_TRANSLATE_NOOP, on the line
# that holds the text), so that the English reader never meets one untranslated.
# A Japanese literal that is no text to show (a font's name) says so on its
# line: "// not a text". Lists the lines to mend and fails while there are any.
set -u
cd "${1:?usage: texts_marked.sh SOURCE_DIR}" || exit 2
unmarked=$(grep -rnP '"[^"\n]*[^\x00-\x7F][^"\n]*"' --include=*.cpp --include=*.h app core picture platform settings tools |
  grep -vP '^\S+:\d+:\s*//' | grep -vP '\b(Tr|tr|QT_TRANSLATE_NOOP)\s*\(' | grep -v '// not a text')
if [ -n "$unmarked" ]; then
  echo "Japanese texts outside the translation (wrap each in tr() or platform::Tr; see core/text/Translation.h):"
  echo "$unmarked"
  exit 1
fi
echo "every Japanese text goes through the translation"

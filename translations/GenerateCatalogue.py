#!/usr/bin/env python3
"""Writes a Qt Linguist .ts file as a C++ table the core reads without Qt.

    GenerateCatalogue.py <messages.ts> <output.cpp> <function>

The output defines `std::span<const platform::CatalogueEntry> platform::<function>()`
(core/text/Catalogue.h): every (context, source, translation) of the file that
a plain lookup by context and source text can reach, sorted by context, then
source, byte by byte, as the core's binary search compares them.

A message is left out, so that its source text is shown, where Qt's
QTranslator would not give it to platform::Tr either, or where it is not a
translation yet:
  - its translation is unfinished, obsolete or vanished, or empty;
  - it has plural forms (numerus="yes"): Tr has no count to choose one;
  - it has a disambiguating <comment>: Tr looks texts up without one.
"""

import os
import sys
import xml.etree.ElementTree as ElementTree


def Text(element):
    """The element's text as Qt reads it: XML entities decoded by the parser,
    and each <byte value="xN"/> (a control character, which XML cannot hold)
    the character of that number."""
    if element is None:
        return ""
    parts = [element.text or ""]
    for child in element:
        if child.tag == "byte":
            value = child.get("value", "")
            parts.append(chr(int(value[1:], 16) if value.startswith("x") else int(value)))
        parts.append(child.tail or "")
    return "".join(parts)


def Messages(root):
    for context in root.iter("context"):
        name = Text(context.find("name"))
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("unfinished", "obsolete", "vanished"):
                continue
            if message.get("numerus") == "yes" or Text(message.find("comment")):
                continue
            text = Text(translation)
            if text:
                yield name, Text(message.find("source")), text


def CppLiteral(text):
    """A narrow string literal of the text's UTF-8 bytes: Japanese stays
    readable, quotes, backslashes and control characters are escaped (in
    octal, which never runs into the next character)."""
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append("\\%03o" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def main(ts, output, function):
    entries = sorted(Messages(ElementTree.parse(ts).getroot()),
                     key=lambda entry: (entry[0].encode("utf-8"), entry[1].encode("utf-8")))
    for previous, entry in zip(entries, entries[1:]):
        if previous[:2] == entry[:2]:
            sys.exit(f"{ts}: the text {entry[1]!r} of {entry[0]} is translated twice")
    lines = [
        f"// Generated from {os.path.basename(ts)} by GenerateCatalogue.py at build time: edit the .ts, not this file.",
        '#include "core/text/Catalogue.h"',
        "",
        "#include <algorithm>",
        "#include <array>",
        "",
        "namespace platform {",
        "",
        "namespace {",
        "",
        f"constexpr std::array<CatalogueEntry, {len(entries)}> kEntries{{{{",
    ]
    for context, source, translation in entries:
        lines.append(f"    {{{CppLiteral(context)}, {CppLiteral(source)},\n     {CppLiteral(translation)}}},")
    lines += [
        "}};",
        "",
        "// The lookup's binary search relies on this order.",
        "static_assert(std::ranges::is_sorted(kEntries, CatalogueOrder{}));",
        "",
        "}  // namespace",
        "",
        f"std::span<const CatalogueEntry> {function}() {{ return kEntries; }}",
        "",
        "}  // namespace platform",
        "",
    ]
    with open(output, "w", encoding="utf-8", newline="\n") as file:
        file.write("\n".join(lines))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])

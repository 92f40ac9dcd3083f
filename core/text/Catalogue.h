#pragma once
// The program's English texts without Qt. translations/tockabelle_en.ts, the one
// source of translations, is turned at build time into a sorted table of
// (context, source, translation) (translations/GenerateCatalogue.py), which the
// core searches itself: every face speaks English from the same texts, the Qt
// face and a face built without Qt alike. Only the Qt face's own widgets and
// tr() texts go through Qt's translator, from the same file.
//
// A text the table lacks (a new one not translated yet, one left out as
// unfinished) is shown in Japanese, the source text, as platform::Tr does
// without a translation.

#include <span>
#include <string_view>

#include "core/text/Translation.h"

namespace platform {

struct CatalogueEntry {
    std::string_view context;
    std::string_view source;
    std::string_view translation;
};

// The table's order: by context, then by source text, byte by byte.
struct CatalogueOrder {
    constexpr bool operator()(const CatalogueEntry& a, const CatalogueEntry& b) const
    {
        return a.context != b.context ? a.context < b.context : a.source < b.source;
    }
};

// The English translation, generated from translations/tockabelle_en.ts.
std::span<const CatalogueEntry> EnglishCatalogue();

// The translation of `source` in `context` in a table sorted by
// CatalogueOrder; empty where it has none.
std::string_view LookUpText(std::span<const CatalogueEntry> catalogue, std::string_view context, std::string_view source);

// A translator for SetTranslator that reads `catalogue`.
Translator CatalogueTranslator(std::span<const CatalogueEntry> catalogue);

// The core speaks English from now on: SetTranslator with the English
// catalogue. SetTranslator({}) goes back to Japanese.
void SpeakEnglish();

}  // namespace platform

/*
 * Finds translations by binary search in a sorted table and wraps that search as a translator for
 * Tr.
 */
#include "Catalogue.h"

#include <algorithm>
#include <string>

namespace platform {

std::string_view LookUpText(std::span<const CatalogueEntry> catalogue, std::string_view context, std::string_view source)
{
    const CatalogueEntry wanted{context, source, {}};
    const auto found = std::lower_bound(catalogue.begin(), catalogue.end(), wanted, CatalogueOrder{});
    // lower_bound gives the first entry not below the wanted one, which may be another text, so
    // both fields are compared.
    if (found == catalogue.end() || found->context != context || found->source != source) return {};
    return found->translation;
}

Translator CatalogueTranslator(std::span<const CatalogueEntry> catalogue)
{
    // The lambda copies the span, not its entries: the table must outlive the translator.
    return [catalogue](const char* context, const char* source) {
        if (!context || !source) return std::string();
        return std::string(LookUpText(catalogue, context, source));
    };
}

void SpeakEnglish() { SetTranslator(CatalogueTranslator(EnglishCatalogue())); }

}  // namespace platform

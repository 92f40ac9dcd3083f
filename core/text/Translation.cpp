/*
 * Passes texts through one replaceable translator, shared by the whole program, and fills numbered
 * placeholders afterwards. Until SetTranslator is called, Tr returns its source text.
 */
#include "Translation.h"

#include <utility>

#include "core/system/Replaceable.h"

namespace platform {

namespace {

// Without a translator no text has a translation.
Replaceable<std::string(const char*, const char*)>& CurrentTranslator()
{
    static Replaceable<std::string(const char*, const char*)> translator([](const char*, const char*) { return std::string(); });
    return translator;
}

}  // namespace

std::string Tr(const char* context, const char* source)
{
    std::string translated = CurrentTranslator()(context, source);
    // An empty translation counts as none, so a text cannot be translated to nothing.
    if (!translated.empty()) return translated;
    return source;
}

std::string FormatText(std::string_view format, std::initializer_list<std::string_view> arguments)
{
    std::string text;
    text.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // Only one digit is read: "%10" is the first argument followed by "0".
        if (c == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
            const size_t number = size_t(format[i + 1] - '1');
            // A placeholder without an argument stays in the text: with one argument, "%2" is kept
            // as written.
            if (number < arguments.size()) {
                text += arguments.begin()[number];
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

void SetTranslator(Translator translator) { CurrentTranslator().Set(std::move(translator)); }

}  // namespace platform

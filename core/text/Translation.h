#pragma once
// The program's own language is Japanese: its Japanese texts are the source
// texts of Qt's translation system, and a user who does not read Japanese gets
// them from the English translation (translations/tockabelle_en.ts). The core
// builds without Qt, so its texts reach the translation through this unit; a
// face chooses the language at start (the Qt face in app/DesktopSetup.cpp),
// English being the core's own catalogue of that file (Catalogue.h).
//
// A text the user reads is written where it is used, marked with its context:
//
//     throw OverflowError(Tr("CheckedMath", "整数オーバーフロー"));
//
// lupdate reads Tr as Qt's translate() (the build runs it with
// -tr-function-alias translate+=Tr). A text with variable parts is one format,
// translated whole, whose %1, %2, ... are filled in afterwards, so that a
// translation may order them as its language needs:
//
//     Format(Tr("RegistryHive", "'%1' に書き込めません: %2"), path, reason)
//
// A text kept in a table or constant is marked where it is written with
// QT_TRANSLATE_NOOP(context, text), which is the text itself, and passed
// through Tr with the same context where it is shown.
//
// Without a translation (under Japanese, in the core's tests unless they ask
// for English) Tr returns the Japanese text itself, byte for byte.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace platform {

// `source` in the user's language; `source` itself where no translation has it.
std::string Tr(const char* context, const char* source);

// `format` with each %1 ... %9 replaced by the argument of that number, in one
// pass: an argument that holds a % sign is never read as a placeholder.
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> arguments);

template <typename... Arguments>
std::string Format(std::string_view format, const Arguments&... arguments)
{
    return FormatText(format, {std::string_view(arguments)...});
}

// Looks a source text up in the user's language; empty when it has none.
using Translator = std::function<std::string(const char* context, const char* source)>;

// Replaces the translation; an empty function goes back to the Japanese texts.
void SetTranslator(Translator translator);

}  // namespace platform

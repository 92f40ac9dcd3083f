/*
 * Turns exceptions into error messages for the user. Guarded runs an action and hands a caught
 * exception's text to ReportError, which completes the punctuation and shows the box now or later.
 * Deferred texts stay in a shared set until their box closes, which keeps duplicates out.
 */
#include "ErrorGuard.h"

#include <exception>
#include <set>

#include "Errors.h"
#include "MessageDialogs.h"
#include "core/text/Translation.h"

namespace platform {

namespace {

// Decodes the last UTF-8 character of a text; 0 for an empty text.
char32_t LastCharacter(const std::string& text)
{
    if (text.empty()) return 0;
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // The lead byte gives the length and top bits: E3 80 82 starts with 3 and ends as U+3002.
    const auto lead = static_cast<unsigned char>(text[start]);
    char32_t value = lead;
    size_t extra = 0;
    if (lead >= 0xF0) { value = lead & 0x07; extra = 3; }
    else if (lead >= 0xE0) { value = lead & 0x0F; extra = 2; }
    else if (lead >= 0xC0) { value = lead & 0x1F; extra = 1; }
    for (size_t i = 1; i <= extra && start + i < text.size(); ++i)
        value = (value << 6) | (static_cast<unsigned char>(text[start + i]) & 0x3F);
    return value;
}

std::set<std::string>& PendingReports()
{
    static std::set<std::string> pending;
    return pending;
}

}  // namespace

std::string ErrorReportText(const std::string& message)
{
    if (LastCharacter(message) > U'.') return message + ".";
    return message;
}

void ReportError(const std::string& message, ReportTiming timing)
{
    const std::string text = ErrorReportText(message);
    if (timing == ReportTiming::Now) {
        ShowMessage(MessageKind::Error, text);
        return;
    }
    // The text is entered before the box is queued, because without an event loop the box opens
    // and the closing callback erases the text within the next call.
    if (!PendingReports().insert(text).second) return;
    ShowMessageLater(MessageKind::Error, text, [text] { PendingReports().erase(text); });
}

bool Guarded(const std::function<void()>& action, ReportTiming timing)
{
    try {
        action();
        return true;
    } catch (const ProgramExit&) {
        // Must come before the catch-all, which would otherwise swallow it.
        throw;
    } catch (const std::exception& error) {
        // A report that itself fails is dropped, so that nothing but ProgramExit leaves here.
        try { ReportError(error.what(), timing); } catch (...) {}
    } catch (...) {
        try { ReportError(Tr("ErrorGuard", "不明なエラーが発生しました"), timing); } catch (...) {}
    }
    return false;
}

}  // namespace platform

#pragma once
// The program's modal message boxes: one OK button, the application title as
// caption. Tests replace the presenter so that no test waits for a click.
//
// This unit needs no GUI: the box itself and the event loop's queue are
// handed in by the windowing layer at start (platform/QtPlatform.h).

#include <functional>
#include <string>

namespace platform {

enum class MessageKind {
    Custom,  // no icon: notices and the alarm's message
    Error,   // the error icon: error reports and a wave file that fails to open
};

// Shows the box and returns when the user has closed it.
void ShowMessage(MessageKind kind, const std::string& text);

// Shows the box after the running event handler has returned (queued to the
// event loop), so that the handler, a clock tick for example, is not held up
// while the box is open. Without an event loop (no LaterRunner) it shows at once.
// `closed`, when given, runs after the box has been closed.
void ShowMessageLater(MessageKind kind, const std::string& text, std::function<void()> closed = {});

using MessagePresenter = std::function<void(MessageKind kind, const std::string& text)>;

// Replaces the real boxes; an empty function restores them.
void SetMessagePresenter(MessagePresenter presenter);

// The real boxes, from the windowing layer. Without them a message goes to the
// error output, so that it is not lost.
void SetSystemMessagePresenter(MessagePresenter presenter);

// Runs an action once the running event handler has returned.
using LaterRunner = std::function<void(std::function<void()> action)>;
void SetLaterRunner(LaterRunner runner);

const std::string& ApplicationTitle();
void SetApplicationTitle(const std::string& title);

}  // namespace platform

#include "MessageDialogs.h"

#include <cstdio>
#include <utility>

#include "Replaceable.h"

namespace platform {

namespace {

std::string& Title()
{
    static std::string title = "Tockabelle";
    return title;
}

// The real boxes, from the windowing layer; without them a message goes to
// the error output, so that it is not lost.
Replaceable<void(MessageKind, const std::string&)>& SystemPresenter()
{
    static Replaceable<void(MessageKind, const std::string&)> presenter(
        [](MessageKind, const std::string& text) { std::fprintf(stderr, "%s: %s\n", Title().c_str(), text.c_str()); });
    return presenter;
}

// What a test puts in front of the real boxes.
Replaceable<void(MessageKind, const std::string&)>& Presenter()
{
    static Replaceable<void(MessageKind, const std::string&)> presenter(
        [](MessageKind kind, const std::string& text) { SystemPresenter()(kind, text); });
    return presenter;
}

// Without an event loop an action runs at once.
Replaceable<void(std::function<void()>)>& Later()
{
    static Replaceable<void(std::function<void()>)> runner([](std::function<void()> action) { action(); });
    return runner;
}

}  // namespace

void ShowMessage(MessageKind kind, const std::string& text) { Presenter()(kind, text); }

void ShowMessageLater(MessageKind kind, const std::string& text, std::function<void()> closed)
{
    auto show = [kind, text, closed = std::move(closed)] {
        ShowMessage(kind, text);
        if (closed) closed();
    };
    Later()(std::move(show));
}

void SetMessagePresenter(MessagePresenter presenter) { Presenter().Set(std::move(presenter)); }

void SetSystemMessagePresenter(MessagePresenter presenter) { SystemPresenter().Set(std::move(presenter)); }

void SetLaterRunner(LaterRunner runner) { Later().Set(std::move(runner)); }

const std::string& ApplicationTitle() { return Title(); }

void SetApplicationTitle(const std::string& title) { Title() = title; }

}  // namespace platform

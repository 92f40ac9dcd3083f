#include "MessageDialogs.h"

#include <cstdio>

namespace platform {

namespace {

MessagePresenter& Presenter()
{
    static MessagePresenter presenter;
    return presenter;
}

MessagePresenter& SystemPresenter()
{
    static MessagePresenter presenter;
    return presenter;
}

LaterRunner& Later()
{
    static LaterRunner runner;
    return runner;
}

std::string& Title()
{
    static std::string title = "Tockabelle";
    return title;
}

}  // namespace

void ShowMessage(MessageKind kind, const std::string& text)
{
    if (const MessagePresenter& presenter = Presenter()) {
        presenter(kind, text);
        return;
    }
    if (const MessagePresenter& presenter = SystemPresenter()) {
        presenter(kind, text);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", Title().c_str(), text.c_str());
}

void ShowMessageLater(MessageKind kind, const std::string& text, std::function<void()> closed)
{
    auto show = [kind, text, closed = std::move(closed)] {
        ShowMessage(kind, text);
        if (closed) closed();
    };
    if (const LaterRunner& later = Later()) later(std::move(show));
    else show();
}

void SetMessagePresenter(MessagePresenter presenter) { Presenter() = std::move(presenter); }

void SetSystemMessagePresenter(MessagePresenter presenter) { SystemPresenter() = std::move(presenter); }

void SetLaterRunner(LaterRunner runner) { Later() = std::move(runner); }

const std::string& ApplicationTitle() { return Title(); }

void SetApplicationTitle(const std::string& title) { Title() = title; }

}  // namespace platform

#pragma once
// A call the program makes to the system (the clock, the screens, the message
// boxes, the translator) that a test or the windowing layer may replace: it
// calls the replacement when one is set, else its fallback, the system's own
// answer. Setting an empty function restores the fallback.
//
// Each is kept in a function-local static of the unit that offers its setter
// (SetLocalTimeSource, SetScreensSource, SetTranslator, ...), so that it exists
// before its first use from any other static's initialisation.

#include <functional>
#include <utility>

namespace platform {

template <typename Signature>
class Replaceable;

template <typename Result, typename... Arguments>
class Replaceable<Result(Arguments...)> {
public:
    using Function = std::function<Result(Arguments...)>;

    explicit Replaceable(Function fallback) : fallback_(std::move(fallback)) {}

    // Replaces the call; an empty function restores the fallback.
    void Set(Function replacement) { replacement_ = std::move(replacement); }

    Result operator()(Arguments... arguments) const
    {
        const Function& call = replacement_ ? replacement_ : fallback_;
        return call(std::forward<Arguments>(arguments)...);
    }

private:
    Function replacement_;
    Function fallback_;
};

}  // namespace platform

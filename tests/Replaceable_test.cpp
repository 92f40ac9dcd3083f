// A replaceable call: the fallback answers until something is set, a set
// function answers instead, and an empty one gives the fallback back. A
// fallback that is itself replaceable (a test's screens in front of the real
// ones) answers through the same rule.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/system/Replaceable.h"

namespace {

using platform::Replaceable;

TEST(ReplaceableTest, FallbackUntilReplacedAndAgainOnceRestored)
{
    Replaceable<std::string(int)> call([](int n) { return "system " + std::to_string(n); });
    EXPECT_EQ(call(1), "system 1");
    call.Set([](int n) { return "test " + std::to_string(n); });
    EXPECT_EQ(call(2), "test 2");
    call.Set([](int n) { return "another " + std::to_string(n); });  // a second replacement replaces the first
    EXPECT_EQ(call(3), "another 3");
    call.Set({});
    EXPECT_EQ(call(4), "system 4");
}

TEST(ReplaceableTest, ReplacementInFrontOfAReplaceableFallback)
{
    Replaceable<int()> system([] { return 0; });  // no system answer yet
    Replaceable<int()> call([&system] { return system(); });
    EXPECT_EQ(call(), 0);
    system.Set([] { return 1; });
    EXPECT_EQ(call(), 1);
    call.Set([] { return 2; });
    EXPECT_EQ(call(), 2);
    system.Set({});
    EXPECT_EQ(call(), 2);  // the replacement still answers
    call.Set({});
    EXPECT_EQ(call(), 0);
}

TEST(ReplaceableTest, ArgumentsReachTheCallUncopied)
{
    // A function handed in (an action to run later) is moved, not copied.
    Replaceable<void(std::unique_ptr<int>)> call([](std::unique_ptr<int>) {});
    int seen = 0;
    call.Set([&seen](std::unique_ptr<int> value) { seen = *value; });
    call(std::make_unique<int>(7));
    EXPECT_EQ(seen, 7);
}

}  // namespace

/*
 * Checks how exceptions become error reports, and that 32-bit arithmetic throws instead of
 * wrapping. The fixture puts itself in place of the message box and the event loop: reports land
 * in one list, deferred actions in another, and a test runs the latter by hand. That makes visible
 * both what is reported and when.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/system/CheckedMath.h"
#include "core/system/ErrorGuard.h"
#include "core/system/Errors.h"
#include "core/system/MessageDialogs.h"

namespace {

struct Shown {
    platform::MessageKind kind;
    std::string text;
};

class ErrorGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetMessagePresenter([this](platform::MessageKind kind, const std::string& text) {
            shown.push_back({kind, text});
        });
        // The event loop's queue: what runs once the handler has returned.
        platform::SetLaterRunner([this](std::function<void()> action) { queued.push_back(std::move(action)); });
    }
    void TearDown() override
    {
        // Both callbacks capture this fixture, which is destroyed after its test, so they must be
        // taken out here.
        platform::SetMessagePresenter({});
        platform::SetLaterRunner({});
    }
    void ProcessEvents()
    {
        // Swapping first empties the queue, so an action that queues another neither disturbs this
        // loop nor runs before the next call.
        std::vector<std::function<void()>> now;
        now.swap(queued);
        for (auto& action : now) action();
    }
    std::vector<Shown> shown;
    std::vector<std::function<void()>> queued;
};

}  // namespace

TEST(ErrorReportText, FullStopRule)
{
    // The last character decides: a full stop is added only if it sorts after '.', so ')' stays
    // bare, and an empty message stays empty.
    const struct { const char* message; const char* report; } cases[] = {
        {"Invalid value", "Invalid value."},
        {"Ends with a full stop.", "Ends with a full stop."},
        {"Ends with a comma,", "Ends with a comma,"},   // ',' sorts before '.'
        {"Number 3", "Number 3."},                     // digits sort after '.'
        {"ends with )", "ends with )"},
        {"終了します。", "終了します。."},               // every Japanese character sorts after '.'
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ErrorReportText(c.message), c.report) << c.message;
}

TEST_F(ErrorGuardTest, ReportsAndSwallowsAnyException)
{
    EXPECT_TRUE(platform::Guarded([] {}));
    EXPECT_FALSE(platform::Guarded([] { throw platform::RegistryError("'PosX' がありません"); }));
    EXPECT_FALSE(platform::Guarded([] { throw 42; }));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(shown[0].text, "'PosX' がありません.");
    // A thrown int carries no message, so only the kind of its report is checked.
    EXPECT_EQ(shown[1].kind, platform::MessageKind::Error);
}

TEST_F(ErrorGuardTest, DeferredReportWaitsForTheEventLoopAndIsNotStacked)
{
    platform::Guarded([] { throw platform::OverflowError("overflow"); }, platform::ReportTiming::AfterHandler);
    platform::Guarded([] { throw platform::OverflowError("overflow"); }, platform::ReportTiming::AfterHandler);
    // Nothing may show before the queue runs, and the two failures then share one box.
    EXPECT_TRUE(shown.empty());
    ProcessEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "overflow.");
    // Once that box is closed, the same failure is reported again.
    platform::Guarded([] { throw platform::OverflowError("overflow"); }, platform::ReportTiming::AfterHandler);
    ProcessEvents();
    EXPECT_EQ(shown.size(), 2u);
}

TEST(CheckedMath, OverflowRaises)
{
    // The largest whole number of hours that fits in seconds: 2147482800 is 847 below INT32_MAX,
    // and one hour more passes it.
    EXPECT_EQ(platform::CheckedMul(596523, 3600), 2147482800);
    EXPECT_THROW(platform::CheckedMul(596524, 3600), platform::OverflowError);
    EXPECT_THROW(platform::CheckedAdd(INT32_MAX, 1), platform::OverflowError);
    // Negating INT32_MIN would give 2147483648, one more than INT32_MAX.
    EXPECT_THROW(platform::CheckedNeg(INT32_MIN), platform::OverflowError);
    EXPECT_EQ(platform::CheckedNeg(-91), 91);
}

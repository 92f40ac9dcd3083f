// The main of the core's test programs: GoogleTest alone, no Qt, so that they
// build and run wherever the core does (natively and as Windows programs).

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // A program whose every test skipped (no X server, another system) tested
    // nothing: 77 tells CTest so (SKIP_RETURN_CODE), which then reports it
    // as skipped, not passed.
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (status == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) return 77;
    return status;
}

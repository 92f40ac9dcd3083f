// The main of the core's test programs: GoogleTest alone, no Qt, so that they
// build and run wherever the core does (natively and as Windows programs).

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

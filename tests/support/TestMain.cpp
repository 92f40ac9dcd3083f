// The main of the test programs that need Qt: a QApplication on the offscreen
// platform (so pictures, fonts and widgets work without a display), the Qt
// side of message boxes and screen, and GoogleTest. The core's tests use
// CoreTestMain.cpp instead.

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/QtPlatform.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::InstallQtPlatform();
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // A program whose every test skipped (no X server, another system) tested
    // nothing: 77 tells CTest so (SKIP_RETURN_CODE), which then reports it
    // as skipped, not passed.
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (status == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) return 77;
    return status;
}

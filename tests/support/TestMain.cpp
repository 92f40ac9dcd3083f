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
    return RUN_ALL_TESTS();
}

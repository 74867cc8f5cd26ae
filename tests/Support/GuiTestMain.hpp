#pragma once

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace tarvik::testing {

// Runs the tests of a program that draws, inside the Qt application they need.
inline int runGuiTests(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs the program without the test environment; draw off screen there too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace tarvik::testing

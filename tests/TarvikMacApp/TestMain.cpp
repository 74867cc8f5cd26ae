#include "Library/SaveLoop.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    // The crash test runs this executable again as the child that saves until it is killed.
    if (argc == 3 && std::strcmp(argv[1], saveLoopFlag) == 0)
        return runSaveLoop(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs this executable without the test environment; draw off screen there too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

#include <QApplication>

#include <gtest/gtest.h>

// A widgets application, as the desktop's tray and menus need one.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("TarvikViewsDesktopTests");
    return RUN_ALL_TESTS();
}

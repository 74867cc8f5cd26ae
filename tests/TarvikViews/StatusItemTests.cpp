#include "TarvikViews/Color.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/StatusItem.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <set>

using namespace tarvik::views;

// A template face keeps only the coverage of its picture: whatever colours the picture has, the
// tray shows it in the desktop's text colour, so it reads on light and dark panels alike.
TEST(StatusItem, ATemplateFaceIsDrawnInTheDesktopTextColour)
{
    StatusItem item;
    const View redSquare = Rectangle().fill(Color::rgb(1, 0, 0)).frame({.width = 10, .height = 10});
    item.setImage(redSquare, true);
    const QImage templated = item.face(2);
    ASSERT_EQ(templated.size(), QSize(20, 20));
    EXPECT_DOUBLE_EQ(templated.devicePixelRatio(), 2);
    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    EXPECT_EQ(templated.pixelColor(10, 10).rgba(), text.rgba());

    item.setImage(redSquare, false);
    EXPECT_EQ(item.face(2).pixelColor(10, 10), QColor(255, 0, 0));

    // A title widens the face; an item with neither picture nor title has none.
    item.setTitle("Tarvik");
    EXPECT_GT(item.face(2).width(), 40);
    StatusItem empty;
    EXPECT_TRUE(empty.face(2).isNull());
}

// Without a widgets application (as in these tests) the item shows nothing on the desktop but keeps
// what it was given, so the code that fills it can be checked here.
TEST(StatusItem, KeepsItsContentsWithoutATray)
{
    StatusItem item;
    int opened = 0;
    item.setToolTip("ViruviRedaro");
    item.setMenu({{.title = "Open", .action = [&] { ++opened; }}, StatusMenuItem::separator()});
    item.show();
    EXPECT_TRUE(item.isVisible());
    ASSERT_EQ(item.menu().size(), 2U);
    EXPECT_TRUE(item.menu()[1].isSeparator);
    item.menu()[0].action();
    EXPECT_EQ(opened, 1);
    item.hide();
    EXPECT_FALSE(item.isVisible());
}

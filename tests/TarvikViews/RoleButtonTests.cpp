/*
 * Opens a context menu in a test host, renders it and samples the pixels behind two labels,
 * expecting red ink for the destructive button and none for the plain one. It then taps the
 * destructive item to see its action run and the menu close.
 */
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/RoleButton.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvik::views;

namespace {

// Whether some pixel inside `area` is clearly red rather than grey or black.
bool hasRedInk(const QImage& image, const Rect& area, double scale)
{
    // Coordinates are in points; at the scale of 2 used below, a step of 0.5 is one pixel, so thin
    // glyph strokes are not stepped over.
    for (double y = area.minY(); y < area.maxY(); y += 0.5)
        for (double x = area.minX(); x < area.maxX(); x += 0.5) {
            const QColor colour = tarvik::testing::pixelAt(image, x, y, scale);
            if (colour.red() > 150 && colour.green() < 100 && colour.blue() < 100)
                return true;
        }
    return false;
}

} // namespace

TEST(RoleButton, ADestructiveMenuItemIsDrawnInRedAndActsLikeAnyOther)
{
    std::vector<std::string> log;
    TestHost host(Text("Chat one")
                      .padding(20)
                      .contextMenu({Button("Rename", ButtonRole::none, [&] { log.push_back("rename"); }), Divider(),
                                    Button("Delete", ButtonRole::destructive, [&] { log.push_back("delete"); })}),
                  {400, 300});
    host.setScale(2);
    const Rect row = host.find(text("Chat one")).frame();
    host.secondaryClick({row.x + 10, row.y + 5});
    // The picture is taken while the menu is open, because the tap below closes it.
    const QImage image = host.render();
    EXPECT_TRUE(hasRedInk(image, host.find(text("Delete")).frame(), 2));
    EXPECT_FALSE(hasRedInk(image, host.find(text("Rename")).frame(), 2));

    host.find(text("Delete")).tap();
    EXPECT_EQ(log, std::vector<std::string>{"delete"});
    // The other item being gone shows that choosing one dismissed the whole menu.
    EXPECT_FALSE(host.contains(text("Rename")));
}

#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

TEST(Layout, Smoke) {
    TestHost host(VStack({Text("Hello").id("a"), Rectangle().frame({.width = 50, .height = 20}).id("b")}), {200, 100});
    auto b = host.find(id("b")).frame();
    EXPECT_EQ(b.width, 50);
}

/*
 * Checks that a node's extra data, once made as one type, ends the program in debug builds when
 * asked for as another.
 */
#include "TarvikViews/Internal/Graph/Node.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

TEST(Node, ExtraDataAskedForAsAnotherTypeStopsDebugBuilds)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the type of a node's extra data is checked in debug builds";
#else
    // This style runs the death check in a freshly started process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Offsets {
        double x = 0;
    };
    struct Editor {
        std::string text;
    };
    TestHost host(Text("x").id("t"));
    detail::Node* node = host.find(id("t")).node();
    node->extra<Offsets>().x = 4;
    EXPECT_EQ(node->extra<Offsets>().x, 4);
    EXPECT_DEATH(node->extra<Editor>(), "another type");
#endif
}

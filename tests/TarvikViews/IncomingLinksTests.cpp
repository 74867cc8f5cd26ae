/*
 * Checks that a link reaches the handlers of the screen shown now, and that a handler may replace
 * its own screen. A state flag picks one of two screens, each writing links to one shared log with
 * its own prefix. The log's order therefore shows which screen took which link.
 */
#include "TarvikViews/IncomingLinks.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

// Two screens that each take links while shown; a link can switch between them.
struct LinkScreens {
    // Shared with the test, so the log can still be read after the host is gone.
    std::shared_ptr<std::vector<std::string>> received;

    View body(ViewContext& context) const
    {
        auto signedIn = context.state<bool>("signedIn", false);
        auto log = received;
        return If(signedIn.get(),
                  onOpenURL(Text("workspace"), [log](const std::string& link) { log->push_back("workspace " + link); }),
                  onOpenURL(Text("sign-in"), [log, signedIn](const std::string& link) {
                      log->push_back("sign-in " + link);
                      signedIn.set(true);
                  }));
    }
};

TEST(IncomingLinks, ReachOnlyTheViewsShownNow)
{
    auto received = std::make_shared<std::vector<std::string>>();
    {
        TestHost host(View(LinkScreens{received}), {200, 100});
        host.frame();
        EXPECT_EQ(IncomingLinks::deliver("viruviredaro://auth#one"), 1);
        // Lets the flag set by the first handler bring in the workspace before the second link.
        host.frame();
        ASSERT_TRUE(host.contains(text("workspace")));
        EXPECT_EQ(IncomingLinks::deliver("viruviredaro://agent?d=two"), 1);
        EXPECT_EQ(*received, (std::vector<std::string>{"sign-in viruviredaro://auth#one",
                                                       "workspace viruviredaro://agent?d=two"}));
    }
    // Once the window content is gone nothing receives links.
    EXPECT_EQ(IncomingLinks::deliver("viruviredaro://auth#three"), 0);
    EXPECT_EQ(received->size(), 2u);
}

/*
 * Drives the work plan card through a test host and checks what a person sees, hears and can tap.
 * Cards are built directly from a list of items, a confirmed flag and a callback, then looked up
 * by text, by kind or by frame. The card holds no confirmation of its own: the flag passed in
 * decides between button and note, while taps go out through the callback. Sizes are in points and
 * depend on the window size given to each host.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Dialog/AgentWorkPlanCard.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik::testing {

using views::id;
using views::kind;
using views::text;

TEST(TarvikAgentWorkPlanCard, ShowsItsItemsNumberedByPositionAndTheFooterOfItsForm)
{
    const std::string build = TarvikL10n::s("agent.workplan.build");
    const std::string note = TarvikL10n::s("agent.workplan.confirmed");
    struct Case {
        const char* name;
        std::vector<std::string> todos;
        bool confirmed;
        std::vector<std::string> numbers; // shown, in order
    };
    const Case cases[] = {
        {"no items: the title and the footer", {}, false, {}},
        {"equal items are two rows", {"Add a login", "Add a login"}, false, {"1", "2"}},
        {"confirmed: the note in place of the button", {"Draw the chart"}, true, {"1"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        views::TestHost host(TarvikAgentWorkPlanCard(entry.todos, entry.confirmed, [] {}), {360, 400});
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("agent.workplan.title"))));
        // Equal items must not be merged, so the expected count is taken from the list itself:
        // with "Add a login" given twice, both passes of the loop look for two matches.
        for (std::size_t i = 0; i < entry.todos.size(); ++i)
            EXPECT_EQ(host.findAll(text(entry.todos[i])).size(),
                      std::size_t(std::count(entry.todos.begin(), entry.todos.end(), entry.todos[i])));
        for (const std::string& number : entry.numbers)
            EXPECT_TRUE(host.contains(text(number))) << number;
        // The number after the last one must be missing: "1" for an empty list, "3" for two items.
        EXPECT_FALSE(host.contains(text(std::to_string(entry.numbers.size() + 1))));
        EXPECT_EQ(host.contains(text(build)), !entry.confirmed);
        EXPECT_EQ(host.contains(kind("Button")), !entry.confirmed);
        EXPECT_EQ(host.contains(text(note)), entry.confirmed);
    }
}

TEST(TarvikAgentWorkPlanCard, ReportsEveryTapOfTheBuildButtonAndNothingOnceConfirmed)
{
    // Declared outside the inner block because both cards count into it; the confirmed card must
    // leave it at the 2 reached by the first.
    int confirms = 0;
    {
        views::TestHost host(TarvikAgentWorkPlanCard({"Draw the chart"}, false, [&] { ++confirms; }), {360, 300});
        host.find(text(TarvikL10n::s("agent.workplan.build"))).tap();
        host.find(text(TarvikL10n::s("agent.workplan.build"))).tap();
        EXPECT_EQ(confirms, 2) << "the owner has not confirmed yet: both taps are reported";
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("agent.workplan.build")))) << "the card does not confirm itself";
        const auto button = host.find(kind("Button")).accessibility();
        EXPECT_EQ(button.hint, TarvikL10n::s("agent.workplan.hint"));
    }
    views::TestHost host(TarvikAgentWorkPlanCard({"Draw the chart"}, true, [&] { ++confirms; }), {360, 300});
    // The note and the item are tapped because they are what remains to tap once the button is
    // gone.
    host.find(text(TarvikL10n::s("agent.workplan.confirmed"))).tap();
    host.find(text("Draw the chart")).tap();
    EXPECT_EQ(confirms, 2);
}

TEST(TarvikAgentWorkPlanCard, NumbersLineUpOnTheRightAndLongItemsWrapBesideTheirNumber)
{
    std::vector<std::string> todos;
    for (int i = 1; i <= 12; ++i)
        todos.push_back("Step " + std::to_string(i));
    // Index 1 is the row numbered "2", which is why that number is compared with the long text
    // below.
    todos[1] = "A long step that says a great deal about what the agent will do and so runs over several lines";
    views::TestHost host(TarvikAgentWorkPlanCard(todos, false, [] {}), {320, 900});
    const views::Rect title = host.find(text(TarvikL10n::s("agent.workplan.title"))).frame();
    const views::Rect nine = host.find(text("9")).frame();
    const views::Rect ten = host.find(text("10")).frame();
    EXPECT_NEAR(nine.maxX(), ten.maxX(), 0.01);
    // With the title at 12, the number column ends at 12 + 18 = 30, and item text starts another
    // 12 points on, at 42.
    EXPECT_NEAR(ten.maxX(), title.x + 18, 0.01) << "an 18-point column at the card's leading padding";
    EXPECT_NEAR(title.x, 12, 0.01);

    const views::Rect longItem = host.find(text(todos[1])).frame();
    const views::Rect two = host.find(text("2")).frame();
    EXPECT_GT(longItem.height, 2.5 * two.height) << "wrapped, never cut";
    EXPECT_NEAR(longItem.y, two.y, 0.5) << "the number stays at the top of its row";
    EXPECT_NEAR(longItem.x, title.x + 18 + 12, 0.01);
    EXPECT_NEAR(host.find(text("Step 12")).frame().x, longItem.x, 0.01);

    const views::Rect button = host.find(kind("Button")).frame();
    EXPECT_NEAR(button.x, 12, 0.01);
    EXPECT_NEAR(button.width, 320 - 24, 0.01) << "as wide as the card's content";
    EXPECT_NEAR(button.height, 44, 0.01);
}

TEST(TarvikAgentWorkPlanCard, NumbersAreWrittenWithoutGrouping)
{
    // The argument is a zero-based position, so the result is one higher; five digits would reveal
    // a thousands separator.
    EXPECT_EQ(TarvikAgentWorkPlanCard::number(0), "1");
    EXPECT_EQ(TarvikAgentWorkPlanCard::number(12344), "12345");
}

} // namespace tarvik::testing

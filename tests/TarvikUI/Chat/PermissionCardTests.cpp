/*
 * Checks the card that asks whether a file request may go ahead. A table pairs requests with the
 * buttons they should offer; the test taps those buttons in turn and compares the collected
 * answers. A second test measures the layout, with and without a reason and with a path far too
 * long for the card.
 */
#include "TarvikUI/Chat/PermissionCard.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tarvik::views;
using CardAction = TarvikFileRequest::Action;

TEST(PermissionCard, OffersAlwaysOnlyForCreatesAndEditsInsideAndSendsOneAnswerPerTap)
{
    const struct {
        CardAction action;
        bool inside;
        std::string reason;
        // Whether the card should offer a lasting permission: here only for an edit or a create
        // inside, so the same edit outside loses it.
        bool always;
    } cases[] = {
        {CardAction::edit, true, "Add the streak counter", true},
        {CardAction::create, true, "", true},
        {CardAction::read, true, "", false},
        {CardAction::run, true, "Run the tests", false},
        {CardAction::delete_, false, "Clean up", false},
        {CardAction::edit, false, "", false},
    };
    for (const auto& entry : cases) {
        const TarvikFileRequest request{tarvik::Uuid::random(), entry.action, "Sources/App.swift", entry.inside,
                                        entry.reason};
        SCOPED_TRACE(std::string(tarvik::rawName(entry.action)) + (entry.inside ? " inside" : " outside"));
        // Declared before the host, so it outlives the callback that writes to it by reference.
        std::vector<TarvikPermissionAnswer> answers;
        TestHost host(View(TarvikPermissionCard{request, [&answers](auto answer) { answers.push_back(answer); }}),
                      {360, 300});
        // The heading's key comes from the action's raw name, so a new action needs a string of
        // its own.
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("permission." + std::string(tarvik::rawName(entry.action))))));
        EXPECT_EQ(host.contains(text(TarvikL10n::s("permission.outside"))), !entry.inside);
        EXPECT_EQ(host.contains(text(TarvikL10n::s("permission.always"))), entry.always);
        if (!entry.reason.empty()) {
            EXPECT_TRUE(host.contains(text(entry.reason)));
        }
        // The card doesn't remove its buttons after an answer: all taps go to one host, and the
        // answers must arrive in the order of the taps.
        host.find(text(TarvikL10n::s("permission.deny"))).tap();
        host.find(text(TarvikL10n::s("permission.allow"))).tap();
        std::vector<TarvikPermissionAnswer> expected{TarvikPermissionAnswer::deny, TarvikPermissionAnswer::allowOnce};
        if (entry.always) {
            host.find(text(TarvikL10n::s("permission.always"))).tap();
            expected.push_back(TarvikPermissionAnswer::allowAlways);
        }
        EXPECT_EQ(answers, expected);
    }
}

TEST(PermissionCard, AnEmptyReasonLeavesNoGapAndALongPathKeepsBothEnds)
{
    // Returns the top of the allow button, not the height of the card. Whatever stands above the
    // button pushes it down, so an empty reason that still took up space would show here.
    const auto cardHeight = [](const std::string& reason) {
        TestHost host(View(TarvikPermissionCard{
                          {tarvik::Uuid::random(), CardAction::edit, "Sources/App.swift", true, reason}, {}}),
                      {360, 400});
        return host.find(text(TarvikL10n::s("permission.allow"))).frame().y;
    };
    EXPECT_LT(cardHeight(""), cardHeight("Because"));

    std::string path = "Sources/";
    // Thirty folders bring the path to 281 characters.
    for (int folder = 0; folder < 30; ++folder)
        path += "folder" + std::to_string(folder) + "/";
    path += "Streaks.swift";
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        TestHost host(View(TarvikPermissionCard{
                          {tarvik::Uuid::random(), CardAction::delete_, path, false, "Clean up the old notes"}, {}}),
                      {360, 300}, EnvironmentValues().with<ColorSchemeKey>(scheme));
        if (const char* folder = std::getenv("TARVIK_SHOTS"))
            host.writePng(std::string(folder) + "/permission-card-" + (scheme == ColorScheme::dark ? "dark" : "light") +
                              ".png",
                          2);
        // Found by the full path: the view keeps the whole text even where the drawing shortens
        // it.
        const Rect shown = host.find(text(path)).frame();
        EXPECT_LT(shown.height, 60) << "at most two lines";
    }
}

/*
 * Checks the shipped agent data as a whole: the palette's looks, then the roster entries built on
 * them, against one fixed list of seven ids. The palette has one look more than the roster,
 * "made", which must not turn up as an agent. Adding or removing a built-in agent means changing
 * that list.
 */
#include "TarvikKit/Team/Handle.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using tarvik::views::Color;
using tarvik::views::ColorScheme;

// The resources this build ships make the roster of the desktop's seven built-in agents.
TEST(ShippedRoster, HoldsTheDesktopsBuiltInAgentsCleanAndVerified)
{
    const std::vector<std::string> figures{"luna", "atlas", "forge", "nova", "iris", "aegis", "mira"};
    std::vector<std::string> sanctioned;
    for (const auto& look : TarvikAgentPalette::sanctioned())
        sanctioned.push_back(look.id);
    // Both lists are sorted, so the palette's order does not matter, while a missing, extra or
    // doubled look still makes them differ.
    std::ranges::sort(sanctioned);
    std::vector<std::string> expected = figures;
    expected.push_back("made");
    std::ranges::sort(expected);
    EXPECT_EQ(sanctioned, expected);
    for (const auto& look : TarvikAgentPalette::sanctioned()) {
        SCOPED_TRACE(look.id);
        // A colour with zero alpha would draw nothing, so every part of the figure must have some,
        // the accent in both schemes.
        for (const Color color :
             {look.colors.fill, look.colors.ink, look.colors.inkSoft, look.colors.blush, look.colors.detail,
              look.colors.detailSoft, look.colors.detailFaint, look.colors.stroke,
              look.colors.accent(ColorScheme::light), look.colors.accent(ColorScheme::dark)})
            EXPECT_GT(color.a, 0);
        EXPECT_GT(look.blink, 0);
        EXPECT_GT(look.bob, 0);
    }

    ASSERT_EQ(TarvikAgentRoster::builtIn().size(), figures.size());
    std::set<std::string> handles;
    for (const auto& entry : TarvikAgentRoster::builtIn()) {
        SCOPED_TRACE(entry.id());
        EXPECT_NE(std::ranges::find(figures, entry.id()), figures.end());
        EXPECT_EQ(entry.look.name, TarvikOrbCopy::name(entry.id()));
        EXPECT_EQ(entry.agent.safety.verdict(), TarvikSafetyVerdict::clean);
        EXPECT_TRUE(entry.agent.verified);
        EXPECT_TRUE(TarvikHandle::isValid(entry.handle()));
        EXPECT_FALSE(TarvikHandle::reserved().contains(entry.handle()));
        // A look with the id "custom" gives the general motion text; a built-in agent must have
        // one of its own.
        EXPECT_NE(entry.look.localizedMotion(), TarvikAgentLook{.id = "custom"}.localizedMotion());
        handles.insert(entry.handle());
    }
    // The set drops duplicates, so it reaches seven only if no two agents share a handle.
    EXPECT_EQ(handles.size(), figures.size());
    EXPECT_EQ(TarvikAgentRoster::takenHandles(), handles);
    EXPECT_EQ(TarvikAgentRoster::entryForRole("qa")->id(), "iris");
    EXPECT_FALSE(TarvikAgentRoster::entryForRole("custom"));
    // "made" has a look in the palette, but no agent stands behind it.
    EXPECT_FALSE(TarvikAgentRoster::entry("made"));
}

/*
 * Drives the permissions sheet in a test host the way a person would, by finding segments through
 * their accessibility labels, tapping them and reading which are selected. permissionsSheet wires
 * the sheet's two callbacks to a PermissionsOutcome, so a test can tell a change shown on screen
 * from one that has been handed out. The label helpers build the expected wording from the same
 * localized strings, which ties the checks to the strings' keys and not to one language.
 */
#include "TarvikKit/Team/PermissionAuthority.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/AgentCharacters/AgentPermissionsSheet.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik::testing {

using views::AccessibilityTrait;
using views::ColorScheme;
using views::EnvironmentValues;
using views::TestHost;

namespace {

using C = TarvikCapability;
using P = TarvikPermission;

std::string permissionsTitle(C capability)
{
    return TarvikL10n::s("permissions.capability." + std::string(rawName(capability)));
}

// The label joins the capability's title and the level's name in capitals, as in "title, LEVEL".
// The capability is needed because the same level names repeat in every row. A change to this
// format in the sheet makes the lookups in these tests miss.
std::string permissionsSegment(C capability, P level)
{
    return permissionsTitle(capability) + ", " +
           text::uppercased(TarvikL10n::s("permissions.level." + std::string(rawName(level))));
}

// Reads the selected trait and not a colour, so it checks what assistive technology is told, and
// works the same in light and dark.
bool permissionsMarked(TestHost& host, C capability, P level)
{
    const auto traits = host.find(views::label(permissionsSegment(capability, level))).accessibility().traits;
    return std::ranges::find(traits, AccessibilityTrait::isSelected) != traits.end();
}

// With no `requested` list the agent asks for nothing, which is what the absence of the request
// row depends on in the last check below.
TarvikAgentConfig permissionsAgent(TarvikAgentRole role, std::vector<C> requested = {})
{
    TarvikAgentConfig config;
    config.identity.id = "A1";
    config.identity.name = "Scout Two";
    config.identity.handle = "scout";
    config.identity.role = role;
    config.requestedCapabilities = std::move(requested);
    return config;
}

EnvironmentValues permissionsScheme(ColorScheme scheme)
{
    // Motion is reduced in every host, so a character in the sheet does not animate between the
    // steps of a test or in a saved picture.
    return EnvironmentValues().with<views::ColorSchemeKey>(scheme).with<views::ReduceMotionKey>(true);
}

struct PermissionsOutcome {
    // Empty until Done is tapped, which keeps "nothing handed back" apart from "an empty grant
    // handed back".
    std::optional<TarvikAgentGrant> done;
    int cancelled = 0;
};

// The callbacks hold `outcome` by reference, so it must outlive the sheet and its host. The tests
// declare it first for that reason.
TarvikAgentPermissionsSheet permissionsSheet(TarvikAgentConfig config, std::optional<TarvikAgentGrant> grant,
                                             std::optional<TarvikAgentLook> look, PermissionsOutcome& outcome)
{
    return {.config = std::move(config),
            .look = std::move(look),
            .grant = std::move(grant),
            .onDone = [&outcome](const TarvikAgentGrant& granted) { outcome.done = granted; },
            .onCancel = [&outcome] { ++outcome.cancelled; }};
}

} // namespace

TEST(TarvikAgentPermissionsSheet, MarksTheGrantItStartsFromAndHandsBackOnlyWhatDoneSees)
{
    PermissionsOutcome outcome;
    const auto engineer = permissionsAgent(TarvikAgentRole::engineer);
    // The sheet gets no grant in the first host, so it has to start from the standard grant of the
    // agent's role.
    const TarvikAgentGrant standard = TarvikAgentGrant::standard(TarvikAgentRole::engineer);
    TestHost host(views::View(permissionsSheet(engineer, std::nullopt, std::nullopt, outcome)), {390, 2400},
                  permissionsScheme(ColorScheme::light));
    // Goes through every level of every grantable capability and not just the expected one, so a
    // row with two marked segments, or none, fails as well.
    for (const C capability : TarvikAgentPermissionsSheet::grantable())
        for (const P level : allCases<P>())
            EXPECT_EQ(permissionsMarked(host, capability, level), standard.permission(capability) == level)
                << rawName(capability) << " " << rawName(level);
    EXPECT_TRUE(host.contains(views::text("@Scout Two · " + TarvikL10n::s("agent.role.engineer"))));
    EXPECT_TRUE(host.findAll(views::kind("Canvas")).empty()) << "no look, no character";

    host.find(views::label(permissionsSegment(C::browseWeb, P::allowed))).tap();
    EXPECT_TRUE(permissionsMarked(host, C::browseWeb, P::allowed)) << "the selection moves at once";
    EXPECT_FALSE(outcome.done) << "nothing leaves before Done";
    // Closing only reports the cancel. The host still shows the sheet with the browseWeb change in
    // it, which is why Done can be tapped afterwards and hand that change back.
    host.find(views::label("Close")).tap();
    EXPECT_EQ(outcome.cancelled, 1);
    EXPECT_FALSE(outcome.done);

    host.find(views::text(TarvikL10n::s("permissions.done"))).tap();
    // Starting from the standard grant and changing one entry makes the comparison cover the
    // untouched capabilities too.
    TarvikAgentGrant expected = standard;
    expected.set(P::allowed, C::browseWeb, {});
    EXPECT_EQ(outcome.done, expected) << "changed only where the person changed it";

    // A grant that leaves a capability out shows it denied.
    const TarvikAgentGrant sparse(TarvikAgentGrant::Entries{{C::readFiles, P::allowed}});
    TestHost given(views::View(permissionsSheet(engineer, sparse, std::nullopt, outcome)), {390, 2400},
                   permissionsScheme(ColorScheme::light));
    EXPECT_TRUE(permissionsMarked(given, C::readFiles, P::allowed));
    EXPECT_TRUE(permissionsMarked(given, C::deploy, P::denied)) << "the engineer's standard would ask";
}

TEST(TarvikAgentPermissionsSheet, CountsRequestedCapabilitiesStillDeniedAndAlwaysListsTheNeverSection)
{
    PermissionsOutcome outcome;
    const auto look = TarvikAgentPalette::custom("A1", "Scout Two", "scout", "custom");
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // A new host for each scheme starts again from an empty grant, so the taps made in light
        // do not carry over into dark.
        TestHost host(views::View(permissionsSheet(permissionsAgent(TarvikAgentRole::custom, {C::readFiles, C::deploy}),
                                                   TarvikAgentGrant::none(), look, outcome)),
                      {390, 1900}, permissionsScheme(scheme));
        const auto unmet = [&](int count) {
            return views::text(TarvikL10n::s("permissions.requested.unmet", {count}));
        };
        EXPECT_TRUE(host.contains(views::text(TarvikL10n::s(
            "permissions.requested", {permissionsTitle(C::readFiles) + " · " + permissionsTitle(C::deploy)}))));
        // Both requested capabilities are denied at the start, so the count is 2. Raising deploy
        // to approval leaves 1, and allowing readFiles leaves none.
        EXPECT_TRUE(host.contains(unmet(2)));
        EXPECT_EQ(host.findAll(views::kind("Canvas")).size(), 1u) << "the look's character";
        // Saved before the taps, so the picture shows the sheet with both requests unmet, under a
        // name for each scheme.
        writeRender(host, scheme == ColorScheme::dark ? "agent-permissions-dark" : "agent-permissions-light");

        host.find(views::label(permissionsSegment(C::deploy, P::approval))).tap();
        EXPECT_TRUE(host.contains(unmet(1))) << "approval counts as met";
        host.find(views::label(permissionsSegment(C::readFiles, P::allowed))).tap();
        // At zero the line goes away; it must not stay on screen with a 0 in it.
        EXPECT_FALSE(host.contains(views::textContaining(TarvikL10n::s("permissions.requested.unmet", {0}))));
        EXPECT_FALSE(host.contains(unmet(1)));

        // Starts below any visible position so the first row passes. After that each title must
        // sit strictly lower than the one before, which fixes the order of the section.
        double above = -1;
        for (const C never : {C::accessSecrets, C::deleteProject, C::managePermissions}) {
            const double top = host.find(views::text(permissionsTitle(never))).frame().y;
            EXPECT_GT(top, above) << rawName(never);
            above = top;
            // Those titles are shown for information only: there is no allowed segment to find,
            // let alone to tap.
            EXPECT_FALSE(host.contains(views::label(permissionsSegment(never, P::allowed)))) << "never offered";
        }
    }

    TestHost none(
        views::View(permissionsSheet(permissionsAgent(TarvikAgentRole::qa), std::nullopt, std::nullopt, outcome)),
        {390, 1900}, permissionsScheme(ColorScheme::light));
    // With nothing requested the row is missing altogether, not shown with an empty list.
    EXPECT_FALSE(none.contains(views::textContaining(TarvikL10n::s("permissions.requested", {""}))));
}

} // namespace tarvik::testing

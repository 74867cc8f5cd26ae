/*
 * Checks the texts and facts shown for an agent id: name, role, summary, skills, starters and
 * whether it needs a project. Answers are drawn from built-in entries, from definitions registered
 * in extra() and from skills added in overlays(), with a fallback derived from the id itself.
 * Tests that register something write straight into those shared maps and then ask by id, so the
 * fixture has to empty both maps afterwards.
 */
#include "TarvikMacApp/Agents/OrbCopy.hpp"

#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Strings = std::vector<std::string>;

// An agent of user origin with its main fields filled, so a test can tell which of them are shown.
// The mission is set on purpose, to prove that it is held back.
TarvikAgentDefinition ownAgent()
{
    TarvikAgentDefinition agent;
    agent.id = "my-writer";
    agent.origin = TarvikAgentOrigin::user;
    agent.name = "Night Writer";
    agent.role = "writer";
    agent.summary = "Writes at night.";
    agent.mission = "Never shown: own agents have no mission here.";
    agent.skills = {"drafting"};
    agent.skillNotes = {{"drafting", "First drafts, fast."}};
    agent.grant = {.readFiles = true, .writeFiles = true};
    return agent;
}

} // namespace

// The registries are process-wide; each test leaves them as it found them.
class OrbCopy : public ::testing::Test {
protected:
    void TearDown() override
    {
        TarvikOrbCopy::extra().clear();
        TarvikOrbCopy::overlays().clear();
    }
};

TEST_F(OrbCopy, DescribesEachKindOfAgent)
{
    EXPECT_EQ(TarvikOrbCopy::name("orb"), "Ambrel");
    EXPECT_EQ(TarvikOrbCopy::role("orb"), "your assistant");
    EXPECT_EQ(TarvikOrbCopy::domain("orb"), TarvikDomain::development);
    EXPECT_TRUE(TarvikOrbCopy::needsAProject("orb"));
    // "orb" has a name, a role and a domain, yet no definition behind them.
    EXPECT_FALSE(TarvikOrbCopy::definition("orb"));

    EXPECT_EQ(TarvikOrbCopy::name("seo-agent"), "SEO Specialist");
    EXPECT_EQ(TarvikOrbCopy::domain("seo-agent"), TarvikDomain::marketing);
    // The detail is made of two texts with a blank line between them.
    EXPECT_EQ(TarvikOrbCopy::detail("tutor"),
              "Teaches, rather than answering.\n\nGet somebody to understand it themselves, and notice when they have "
              "not.");

    // An id with no entry still gets a name, derived from the id. The other texts are empty and
    // the domain falls back to custom.
    EXPECT_EQ(TarvikOrbCopy::name("seo-writer"), "Seo Writer");
    EXPECT_EQ(TarvikOrbCopy::summary("seo-writer"), "");
    EXPECT_EQ(TarvikOrbCopy::role("seo-writer"), "");
    EXPECT_FALSE(TarvikOrbCopy::definition("seo-writer"));
    EXPECT_EQ(TarvikOrbCopy::domain("seo-writer"), TarvikDomain::custom);
    EXPECT_TRUE(TarvikOrbCopy::starters("seo-writer").empty());
}

TEST_F(OrbCopy, DerivesNamesFromIds)
{
    // Dashes separate words and empty pieces vanish, so "a--b" gives "A B" and "---" gives
    // nothing. A dot does not separate, which keeps "Custom.writer" one word. The first letter is
    // raised beyond ASCII too, as "éclair" shows.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"my-agent", "My Agent"},
        {"a--b", "A B"},
        {"custom.writer-bot", "Custom.writer Bot"},
        {"", ""},
        {"---", ""},
        {"éclair-bot", "Éclair Bot"},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(TarvikOrbCopy::nameDerived(id), expected) << id;
}

TEST_F(OrbCopy, RegisteredAgentsAreDescribedFromTheirDefinition)
{
    TarvikOrbCopy::extra()["my-writer"] = ownAgent();
    EXPECT_EQ(TarvikOrbCopy::name("my-writer"), "Night Writer");
    EXPECT_EQ(TarvikOrbCopy::summary("my-writer"), "Writes at night.");
    EXPECT_EQ(TarvikOrbCopy::role("my-writer"), "writer");
    EXPECT_EQ(TarvikOrbCopy::skills("my-writer"), Strings{"drafting"});
    EXPECT_EQ(TarvikOrbCopy::skillNotes("my-writer").at("drafting"), "First drafts, fast.");
    // The stored definition still holds its mission, while mission() answers with an empty text.
    EXPECT_EQ(TarvikOrbCopy::definition("my-writer"), ownAgent());
    EXPECT_EQ(TarvikOrbCopy::mission("my-writer"), "");
    // With no mission to show, the detail is the summary alone, without a trailing blank line.
    EXPECT_EQ(TarvikOrbCopy::detail("my-writer"), "Writes at night.");
    EXPECT_EQ(TarvikOrbCopy::domain("my-writer"), TarvikDomain::custom);
    // Stays false although the grant of this agent includes reading and writing files.
    EXPECT_FALSE(TarvikOrbCopy::needsAProject("my-writer"));

    // A registered definition under a catalogue id: the name still comes from the catalogue, the
    // summary from the registry.
    auto shadow = ownAgent();
    shadow.id = "tutor";
    TarvikOrbCopy::extra()["tutor"] = shadow;
    EXPECT_EQ(TarvikOrbCopy::name("tutor"), "Tutor");
    EXPECT_EQ(TarvikOrbCopy::summary("tutor"), "Writes at night.");
}

TEST_F(OrbCopy, OverlaySkillsJoinTheAgentsOwn)
{
    // The same skill is added twice: it is listed once, after the agent's own four, and the later
    // note replaces the earlier one.
    TarvikOrbCopy::overlays()["luna"] = {{"Steel-man", "Argue the strongest form."}, {"Steel-man", "Again."}};
    EXPECT_EQ(TarvikOrbCopy::skills("luna"),
              (Strings{"information architecture", "interaction", "design systems", "accessibility", "Steel-man"}));
    EXPECT_EQ(TarvikOrbCopy::skillNotes("luna").at("Steel-man"), "Again.");

    // An overlay is enough to give an otherwise unknown id a skill, and a starter is then formed
    // from that skill.
    TarvikOrbCopy::overlays()["nobody-knows"] = {{"Listening", "Hear it out."}};
    EXPECT_EQ(TarvikOrbCopy::skills("nobody-knows"), Strings{"Listening"});
    EXPECT_EQ(TarvikOrbCopy::starters("nobody-knows"), Strings{"Help me with Listening."});
}

TEST_F(OrbCopy, NeedsAProjectFollowsTheGrant)
{
    // The ids are built-in ones, with both outcomes present, so a constant answer could not pass.
    const std::pair<std::string_view, bool> cases[] = {
        {"tutor", false},       {"research-agent", false}, {"graphic-designer", true},
        {"data-analyst", true}, {"forge", true},           {"reviewer", false},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(TarvikOrbCopy::needsAProject(id), expected) << id;
}

TEST_F(OrbCopy, EveryoneListsTheTeamThenTheCatalogueWithoutDuplicateNames)
{
    const auto& everyone = TarvikOrbCopy::everyone();
    // The size and positions are fixed on purpose: adding, removing or moving an agent means
    // updating them. The team fills places 0 to 6, and "product-manager" at 7 is the first from
    // the catalogue.
    ASSERT_EQ(everyone.size(), 32u);
    EXPECT_EQ(everyone.front(), "luna");
    EXPECT_EQ(everyone[6], "mira");
    EXPECT_EQ(everyone[7], "product-manager");
    // Both ids can be described, as other tests here show, but they are left out of the list.
    EXPECT_EQ(std::ranges::count(everyone, "orb"), 0);
    EXPECT_EQ(std::ranges::count(everyone, "reviewer"), 0);
    EXPECT_TRUE(TarvikOrbCopy::duplicateNames().empty());
}

TEST_F(OrbCopy, StartersComeFromTheResourceOrFromTheSkills)
{
    // "tutor" has no entry in the shipped resource, so it falls back to its first two skills.
    EXPECT_EQ(TarvikOrbCopy::starters("tutor"), (Strings{"Help me with assessment.", "Help me with explanation."}));
    EXPECT_FALSE(TarvikOrbCopy::starters("orb").empty());

    tarvik::testing::TempFolder folder;
    // An empty list is a valid entry and is kept as such, so "forge" must be present for at() to
    // find it.
    auto good = folder.write("good.json", R"({"starters": {"forge": [], "luna": ["Draw it."]}})");
    auto starters = TarvikOrbCopy::readStarters(good);
    EXPECT_EQ(starters.at("forge"), Strings{});
    EXPECT_EQ(starters.at("luna"), Strings{"Draw it."});
    // A list of the wrong type, a missing "starters" key, broken JSON and an empty file all give
    // an empty map and no exception.
    for (auto bad : {R"({"starters": {"forge": "not a list"}})", R"({"other": {}})", "[1, 2", ""})
        EXPECT_TRUE(TarvikOrbCopy::readStarters(folder.write("bad.json", bad)).empty()) << bad;
    EXPECT_TRUE(TarvikOrbCopy::readStarters(folder / "missing.json").empty());
    // Having no path at all is treated like a missing file.
    EXPECT_TRUE(TarvikOrbCopy::readStarters(std::nullopt).empty());
}

/*
 * Tests the new team model directly, without a view. Text is written into its observable fields,
 * then addPerson, toggle or team is called and the resulting fields are read back. Handles are
 * normalised before they are checked, agent choices are kept apart from the search text, and each
 * call to team builds a fresh summary from the current state.
 */
#include "TarvikUI/Creation/NewTeamModel.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {
namespace {

// Sets only the id and name, the two values that search looks at; the rest keeps its defaults.
TarvikAgentLook newTeamLook(std::string id, std::string name)
{
    TarvikAgentLook look;
    look.id = std::move(id);
    look.name = std::move(name);
    return look;
}

std::vector<std::string> newTeamIDs(const std::vector<TarvikAgentLook>& looks)
{
    std::vector<std::string> ids;
    for (const auto& look : looks)
        ids.push_back(look.id);
    return ids;
}

} // namespace

TEST(TarvikNewTeamModel, AddPersonKeepsOnlyHandlesThatPassTheRulesAsChecked)
{
    using Problem = TarvikHandle::Problem;
    // A null `added` marks a refusal. Blanks are trimmed, one leading @ is dropped, letters are
    // lowered and a dot becomes an underscore, so " @Sky.Lark " gives "sky_lark" while "@@lark"
    // keeps an @ and fails. Twenty characters pass and 21 do not, and length is judged before
    // characters: twenty letters plus "!!" is tooLong.
    const struct {
        const char* typed;
        std::optional<Problem> problem;
        const char* added;
    } cases[] = {
        {" @Sky.Lark ", std::nullopt, "sky_lark"},
        {"Lark", Problem::taken, nullptr}, // "lark" is invited before the table runs
        {"@@lark", Problem::badCharacters, nullptr},
        {"abcdefghijklmnopqrst", std::nullopt, "abcdefghijklmnopqrst"},
        {"abcdefghijklmnopqrstu", Problem::tooLong, nullptr},
        {"lark!", Problem::badCharacters, nullptr},
        {"9lives", Problem::startsWithNumber, nullptr},
        {"_lark", Problem::startsWithSymbol, nullptr},
        {"admin", Problem::reserved, nullptr},
        {"abcdefghijklmnopqrst!!", Problem::tooLong, nullptr},
        {"", Problem::tooShort, nullptr},
        {" @ ", Problem::tooShort, nullptr},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.typed);
        TarvikNewTeamModel model({});
        model.personField = std::string("lark");
        model.addPerson();
        model.personField = std::string(example.typed);
        model.addPerson();
        EXPECT_EQ(model.personProblem.get(), example.problem);
        if (example.added) {
            EXPECT_EQ(model.people.get(), (std::vector<std::string>{"lark", example.added}));
            // Success empties the field; a refusal leaves the text exactly as typed, so it can be
            // corrected.
            EXPECT_EQ(model.personField.get(), "");
        } else {
            EXPECT_EQ(model.people.get(), std::vector<std::string>{"lark"});
            EXPECT_EQ(model.personField.get(), example.typed);
        }
    }
}

TEST(TarvikNewTeamModel, AProblemStaysUntilAnAddSucceeds)
{
    TarvikNewTeamModel model({});
    model.personField = std::string("9lives");
    model.addPerson();
    model.personField = std::string("lives");
    // Neither editing the field nor removing someone who is not on the list clears the problem;
    // the successful add below does.
    model.removePerson("nobody");
    EXPECT_EQ(model.personProblem.get(), TarvikHandle::Problem::startsWithNumber);
    model.addPerson();
    EXPECT_EQ(model.personProblem.get(), std::nullopt);
    model.personField = std::string("ada");
    model.addPerson();
    model.removePerson("stranger");
    EXPECT_EQ(model.people.get(), (std::vector<std::string>{"lives", "ada"}));
    model.removePerson("lives");
    EXPECT_EQ(model.people.get(), std::vector<std::string>{"ada"});
}

TEST(TarvikNewTeamModel, SearchFiltersByNameThenIdAndTheTeamKeepsOfferedOrder)
{
    TarvikNewTeamModel model(
        {newTeamLook("a", "Atlas"), newTeamLook("b", "Beacon"), newTeamLook("c", "Cat"), newTeamLook("dat", "Delta")});
    // Trimmed and matched without regard to case: "at" is in the names Atlas and Cat, while Delta
    // is found through its id "dat".
    model.search = std::string(" AT ");
    EXPECT_EQ(newTeamIDs(model.matching()), (std::vector<std::string>{"a", "c", "dat"}));
    model.search = std::string("   ");
    EXPECT_EQ(newTeamIDs(model.matching()), (std::vector<std::string>{"a", "b", "c", "dat"}));
    // Unlike the spaces above, the newline stays part of the query, so nothing matches.
    model.search = std::string("\nat");
    EXPECT_TRUE(model.matching().empty());

    // Chosen as c, a, b but returned as a, b, c, the order in which the agents were offered.
    // "ghost" was never offered and is left out.
    model.toggle("c");
    model.toggle("a");
    model.toggle("b");
    model.toggle("ghost");
    // This search hides Atlas and Beacon, yet both stay in the team.
    model.search = std::string("cat");
    model.name = std::string("  Core\t");
    const TarvikTeamSummary first = model.team();
    EXPECT_EQ(first.name, "Core");
    EXPECT_EQ(first.agentIDs, (std::vector<std::string>{"a", "b", "c"}));
    model.toggle("b");
    const TarvikTeamSummary second = model.team();
    EXPECT_EQ(second.agentIDs, (std::vector<std::string>{"a", "c"}));
    EXPECT_NE(first.id, second.id);
    EXPECT_TRUE(Uuid::parse(second.id));
    // Parsing and printing the id gives the same text, so it is already in the canonical form.
    EXPECT_EQ(second.id, Uuid::parse(second.id)->string());
}

TEST(TarvikNewTeamModel, CreationNeedsOnlyAVisibleName)
{
    TarvikNewTeamModel model({});
    // The model has no agents and no people here, so the trimmed name alone decides.
    for (const auto& [name, allowed] :
         std::vector<std::pair<std::string, bool>>{{"", false}, {"  \t ", false}, {"x", true}, {" Core ", true}}) {
        model.name = name;
        EXPECT_EQ(model.canCreate(), allowed) << name;
    }
}

} // namespace tarvik::testing

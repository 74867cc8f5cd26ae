#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> mentionHired{"luna", "atlas", "forge", "nova", "iris", "aegis", "mira"};

// An agent registered at run time whose display name holds dots and a space.
class MentionedExtraAgent {
public:
    MentionedExtraAgent()
    {
        TarvikAgentDefinition lead;
        lead.id = "qa-lead";
        lead.name = "Q.A. Lead";
        TarvikOrbCopy::extra()[lead.id] = lead;
    }
    ~MentionedExtraAgent() { TarvikOrbCopy::extra().erase("qa-lead"); }
};

} // namespace

TEST(OrbMentions, TheQueryIsTheLastWordWhenItStartsWithAnAtSign)
{
    const MentionedExtraAgent extra;
    std::vector<std::string> hired = mentionHired;
    hired.push_back("qa-lead");
    std::vector<std::string> everyone{"orb"};
    everyone.insert(everyone.end(), hired.begin(), hired.end());
    const struct {
        const char* draft;
        std::optional<std::string> query;
        std::vector<std::string> matches;
    } cases[] = {
        {"@", "", everyone},
        {"no mention", std::nullopt, {}},
        {"mail me at ada@eng", std::nullopt, {}},         // an at sign inside a word starts nothing
        {"ask @eng", "eng", {"forge", "iris", "aegis"}},  // names Engineer, QA Engineer, Security Engineer
        {"ask @ENG", "eng", {"forge", "iris", "aegis"}},  // capitals match as lower case
        {"ask @eng and", std::nullopt, {}},               // a space ends the query
        {"first line\n@arch", "arch", {"atlas", "nova"}}, // a line feed starts a word too
        {"@tech-res", "tech-res", {"nova"}},              // "-" stands for the space of the name
        {"@q.a", "q.a", {"qa-lead"}},                     // the dot matches through the name
        {"@qa-l", "qa-l", {"qa-lead"}},                   // mention words drop the dots
        {"@ambrel", "ambrel", {"orb"}},
        {"@nobody", "nobody", {}},
    };
    for (const auto& example : cases) {
        const auto query = TarvikOrbWindow::mentionQuery(example.draft);
        EXPECT_EQ(query, example.query) << example.draft;
        EXPECT_EQ(TarvikOrbWindow::mentionMatches(query, hired), example.matches) << example.draft;
    }
}

TEST(OrbMentions, MentionWordsAreLowerCaseWithHyphensAndNoDots)
{
    const MentionedExtraAgent extra;
    EXPECT_EQ(TarvikOrbCopy::mentionWord("qa-lead"), "qa-lead");
    EXPECT_EQ(TarvikOrbCopy::mentionWord("nova"), "tech-researcher");
    EXPECT_EQ(TarvikOrbCopy::mentionWord("orb"), "ambrel");
}

/*
 * Drives the new team sheet through a test host, with a real model behind it. Taps and typing
 * change the shared model, the sheet redraws from it, and finished teams, copied links and closes
 * arrive in the recorder. Because the recorder holds the same model, a test can prepare state
 * before the sheet is shown or read the selection afterwards. Rows are found by ids built from the
 * handle or agent id.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/Creation/HandleProblemText.hpp"
#include "TarvikUI/Creation/NewTeamSheet.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>
#include <set>

namespace tarvik::testing {
namespace {

using views::id;
using views::label;
using views::TestHost;
using views::text;

struct TeamSheetRecorder {
    std::shared_ptr<TarvikNewTeamModel> model;
    std::vector<TarvikTeamSummary> created;
    std::vector<std::string> copied;
    int closes = 0;

    explicit TeamSheetRecorder(std::vector<TarvikAgentLook> looks)
        : model(std::make_shared<TarvikNewTeamModel>(std::move(looks)))
    {}

    // The model is shared, not moved, so the recorder can still reach it. The actions capture this
    // recorder, which must therefore outlive the host.
    views::View sheet(std::string link = "https://viruviredaro.app/invite/ABC234")
    {
        return views::View(TarvikNewTeamSheet{
            model, std::move(link), [this](const TarvikTeamSummary& team) { created.push_back(team); },
            [this](const std::string& text) { copied.push_back(text); }, [this] { ++closes; }});
    }
};

// Capped at the palette's size so the end iterator stays in range. Fewer looks than asked for may
// come back, so a test that indexes into them checks the size first.
std::vector<TarvikAgentLook> firstLooks(std::size_t count)
{
    const auto& all = TarvikAgentPalette::sanctioned();
    return {all.begin(), all.begin() + std::min(count, all.size())};
}

} // namespace

TEST(TarvikNewTeamSheet, PeopleAreAddedRefusedAndRemovedAsTheModelSays)
{
    TeamSheetRecorder recorder(firstLooks(2));
    TestHost host(recorder.sheet(), {390, 844});
    // Adding with an empty field brings up the tooShort message, which the next successful add has
    // to remove.
    host.find(id("team.add")).tap();
    EXPECT_TRUE(host.contains(text(tarvikHandleProblemText(TarvikHandle::Problem::tooShort))));
    host.find(label(TarvikL10n::s("team.new.people.placeholder"))).type("Lark");
    host.find(id("team.add")).tap();
    EXPECT_FALSE(host.contains(text(tarvikHandleProblemText(TarvikHandle::Problem::tooShort))));
    EXPECT_TRUE(host.contains(text("@lark")));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("team.new.people.invited"))));
    // The field was emptied by the first add, so this types a whole new handle. Being refused as
    // taken must not add a second row.
    host.find(label(TarvikL10n::s("team.new.people.placeholder"))).type("lark");
    host.find(id("team.add")).tap();
    EXPECT_TRUE(host.contains(text(tarvikHandleProblemText(TarvikHandle::Problem::taken))));
    EXPECT_EQ(host.findAll(text("@lark")).size(), 1u);
    host.find(id("remove.lark")).tap();
    EXPECT_FALSE(host.contains(text("@lark")));
    // The invited text goes away with the last person.
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("team.new.people.invited"))));
}

TEST(TarvikNewTeamSheet, AgentRowsToggleAndSurviveASearchThatHidesThem)
{
    const auto looks = firstLooks(3);
    ASSERT_EQ(looks.size(), 3u);
    TeamSheetRecorder recorder(looks);
    TestHost host(recorder.sheet(), {390, 1200});
    EXPECT_TRUE(host.contains(text("@" + looks[1].name)));
    host.find(id("agent." + looks[1].id)).tap();
    // Hides the row just chosen; the choice must still reach the created team below.
    host.find(label(TarvikL10n::s("common.search"))).type("no agent is called this");
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("team.new.agents.none"))));
    EXPECT_FALSE(host.contains(id("agent." + looks[1].id)));

    EXPECT_FALSE(host.find(id("team.create")).isEnabled());
    host.find(label(TarvikL10n::s("team.new.name.placeholder"))).type("C");
    ASSERT_TRUE(host.find(id("team.create")).isEnabled());
    host.find(id("team.create")).tap();
    // Creating leaves the sheet as it was, so a second tap yields another team with the same name
    // and a new id.
    host.find(id("team.create")).tap();
    ASSERT_EQ(recorder.created.size(), 2u);
    EXPECT_EQ(recorder.created[0].agentIDs, std::vector<std::string>{looks[1].id});
    EXPECT_NE(recorder.created[0].id, recorder.created[1].id);
    EXPECT_EQ(recorder.created[0].name, recorder.created[1].name);
}

// A long roster builds only the rows near what the sheet shows; a row built late by scrolling still
// chooses its agent, and the row chosen before the scroll is still chosen after it.
TEST(TarvikNewTeamSheet, ALongRosterBuildsItsRowsAsTheyScrollIntoView)
{
    std::vector<TarvikAgentLook> looks;
    for (int index = 0; index < 120; ++index) {
        TarvikAgentLook look = firstLooks(1).front();
        // Row ids are built from the agent's id, so the copies of one look each need their own.
        look.id = "many-" + std::to_string(index);
        look.name = "Many " + std::to_string(index);
        looks.push_back(std::move(look));
    }
    TeamSheetRecorder recorder(looks);
    TestHost host(recorder.sheet(), {390, 844});
    host.find(id("agent.many-0")).tap();
    EXPECT_FALSE(host.contains(id("agent.many-119")));
    // Asks contains first, so find runs only for a row that is built. Ending above 800 keeps the
    // row clear of the 844-high sheet's bottom edge for the tap that follows.
    const auto lastRowShown = [&host] {
        return host.contains(id("agent.many-119")) && host.find(id("agent.many-119")).frame().maxY() < 800;
    };
    // Stops after 60 steps, at most 60 * 300 = 18,000 units, so a list that never gets there fails
    // at the assertion instead of looping forever. The frame after each scroll lets the new rows
    // be built.
    for (int step = 0; step < 60 && !lastRowShown(); ++step) {
        host.scroll({195, 500}, 0, 300);
        host.frame();
    }
    ASSERT_TRUE(lastRowShown());
    // The first row is no longer built at all, so its choice can survive only in the model.
    EXPECT_FALSE(host.contains(id("agent.many-0")));
    host.find(id("agent.many-119")).tap();
    EXPECT_EQ(recorder.model->selectedAgents.get(), (std::set<std::string>{"many-0", "many-119"}));
}

TEST(TarvikNewTeamSheet, TheLinkRowCopiesTheLinkAsGivenAndCloseCloses)
{
    // An empty link is handed over as it is, giving one copied empty string rather than none.
    for (const std::string link : {"https://viruviredaro.app/invite/ABC234", ""}) {
        TeamSheetRecorder recorder(firstLooks(1));
        TestHost host(recorder.sheet(link), {390, 844});
        host.find(id("team.link")).tap();
        EXPECT_EQ(recorder.copied, std::vector<std::string>{link});
        host.find(views::label("Close")).tap();
        EXPECT_EQ(recorder.closes, 1);
        EXPECT_TRUE(recorder.created.empty());
    }
}

TEST(TarvikNewTeamSheet, RendersInLightAndDark)
{
    for (const auto scheme : {views::ColorScheme::light, views::ColorScheme::dark}) {
        TeamSheetRecorder recorder(firstLooks(4));
        // The model is filled before the host exists, so the first drawing shows it all: a name, a
        // chosen agent and one invited person.
        recorder.model->name = std::string("Launch crew");
        recorder.model->toggle(recorder.model->available.peek()[0].id);
        recorder.model->personField = std::string("sky.lark");
        recorder.model->addPerson();
        // Refused for its leading digit, which leaves the problem and the typed text in the
        // picture.
        recorder.model->personField = std::string("9lives");
        recorder.model->addPerson();
        TestHost host(recorder.sheet(), {390, 1100}, views::EnvironmentValues().with<views::ColorSchemeKey>(scheme));
        expectTextsDrawn(host, {TarvikL10n::s("team.new.title"), "@sky_lark", TarvikL10n::s("team.new.create")});
        writeRender(host, std::string("new-team-") + (scheme == views::ColorScheme::dark ? "dark" : "light"));
    }
}

} // namespace tarvik::testing

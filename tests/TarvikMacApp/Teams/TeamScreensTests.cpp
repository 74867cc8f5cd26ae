/*
 * Drives the team picker, the sheet that lists and edits teams, and the picture of a team's faces.
 * The picker is tested alone with recording callbacks and then inside the orb window, where
 * assembling saves a team and opens its chat. Window and sheet tests tap through the view and then
 * read the model's team store. Many button titles carry a count, so finding one by its text also
 * checks the number. When a test changes the model or the window's fields under an open host, it
 * draws a frame so that the view catches up.
 */
#include "Support/SettledWrites.hpp"
#include "TarvikMacApp/AgentArt/TeamFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindowTesting.hpp"
#include "TarvikMacApp/Teams/OrbPicker.hpp"
#include "TarvikMacApp/Teams/OrbTeamsSheet.hpp"
#include "TarvikViews/PixelTesting.hpp"

namespace tarvik::testing {

using views::label;
using views::OpenPanelKey;
using views::OpenPanelOptions;
using views::TestHost;
using views::text;
using views::View;

namespace {

// The agents of a picker host whose cards are ticked, in the order the page lists them.
std::vector<std::string> pickerTicked(TestHost& host)
{
    std::vector<std::string> ticked;
    // A card that a domain chip has filtered out is passed over, so this tells which visible cards
    // are ticked, not everything the picker holds.
    for (const auto* id : {"Orb", "Luna", "Atlas", "Forge", "Nova", "Iris", "Aegis", "Mira"})
        if (auto card = host.findIfAny(label(id)); card && card->accessibility().value == "chosen")
            ticked.push_back(id);
    return ticked;
}

} // namespace

TEST(TarvikOrbPicker, StartsWithThreeMatchesAndAssemblesTheTickedAgentsInRosterOrder)
{
    int closes = 0;
    std::vector<std::vector<std::string>> assembled;
    // Makes a new view on each call, so the second host below starts with state of its own while
    // both report to the same counters.
    const auto picker = [&] {
        return View(
            TarvikOrbPicker{.onClose = [&] { ++closes; },
                            .onAssemble = [&](const std::vector<std::string>& ids) { assembled.push_back(ids); }});
    };
    TestHost host(picker(), {1100, 760});
    EXPECT_EQ(pickerTicked(host), (std::vector<std::string>{"Luna", "Atlas", "Forge"}));
    EXPECT_EQ(host.findAll(text("matched this task")).size(), 3u);
    EXPECT_TRUE(host.contains(text("Luna · Atlas · Forge")));
    writeRender(host, "team-picker");

    // Ticks follow the roster, not the order of the presses; the count is of every ticked id.
    host.find(label("Luna")).tap();
    // After the three presses the ticks were made in the order Atlas, Forge, Mira, Luna, yet Luna
    // is still listed first.
    host.find(label("Mira")).tap();
    host.find(label("Luna")).tap();
    EXPECT_TRUE(host.contains(text("Luna · Atlas · Forge · Mira")));
    host.find(text("Assemble team · 4")).tap();
    // The page shows names, but the callback receives ids, which are in lower case.
    EXPECT_EQ(assembled, (std::vector<std::vector<std::string>>{{"luna", "atlas", "forge", "mira"}}));
    EXPECT_EQ(closes, 1);

    // The close callback only counts, so the picker is still there to be cleared. With nobody
    // ticked the assemble button changes its words and is disabled.
    host.find(text("Clear")).tap();
    EXPECT_TRUE(pickerTicked(host).empty());
    EXPECT_FALSE(host.find(text("Pick somebody")).isEnabled());
    EXPECT_EQ(host.findAll(text("matched this task")).size(), 3u) << "the matches stay marked";
    writeRender(host, "team-picker-cleared");

    // A new page starts again from the three matches.
    TestHost again(picker(), {1100, 760});
    EXPECT_EQ(pickerTicked(again), (std::vector<std::string>{"Luna", "Atlas", "Forge"}));
}

TEST(TarvikOrbPicker, DomainChipsNarrowTheCardsAndFixedCopyDescribesEachAgent)
{
    TestHost host(View(TarvikOrbPicker{.onClose = [] {}}), {1100, 760});
    // Lists the cards on the page whether ticked or not, which is what a domain chip changes.
    const auto cards = [&] {
        std::vector<std::string> shown;
        for (const auto* id : {"Orb", "Luna", "Atlas", "Forge", "Nova", "Iris", "Aegis", "Mira"})
            if (host.contains(label(id)))
                shown.push_back(id);
        return shown;
    };
    const std::vector<std::string> team{"Orb", "Luna", "Atlas", "Forge", "Nova", "Iris", "Aegis", "Mira"};
    // The built-in team, the router included, works in development; none of it is creative.
    host.find(text("Creative")).tap();
    EXPECT_TRUE(cards().empty());
    // No card is visible at this point, so the count has to come from the ticks and not from the
    // cards.
    EXPECT_TRUE(host.contains(text("Assemble team · 3"))) << "the filter keeps the ticks";
    host.find(text("Development")).tap();
    EXPECT_EQ(cards(), team);
    host.find(text("All")).tap();
    EXPECT_EQ(cards(), team);

    // Ids are matched with their case: luna is the designer, while Luna is not recognised and
    // falls back to product, the word that Mira also has.
    const struct {
        std::string id;
        std::string role;
    } copy[] = {{"luna", "designer"}, {"aegis", "security"}, {"mira", "product"}, {"Luna", "product"}};
    for (const auto& entry : copy)
        EXPECT_EQ(TarvikOrbPicker::role(entry.id), entry.role) << entry.id;
    // An unknown id gets a fixed sentence, so every card has something to say.
    EXPECT_EQ(TarvikOrbPicker::summary("someone"), "Keeps the work pointed at why the product exists");
}

TEST_F(OrbWindowTest, PickATeamOpensThePickerAndAssemblingOpensTheTeamsChat)
{
    signInDirectly();
    auto host = show();
    host->find(text("Pick a team")).tap();
    // Stops here if the screen did not change, since the next tap needs the picker's button.
    ASSERT_EQ(fields.screen.get(), TarvikOrbWindow::Screen::picker());
    host->find(text("Assemble team · 3")).tap();

    ASSERT_EQ(model->teamStore.teams().size(), 1u);
    const TarvikOrbTeam team = model->teamStore.teams().front();
    EXPECT_EQ(team.members, (std::vector<std::string>{"luna", "atlas", "forge"}));
    // The picker asks for no name, so the team is called after its members.
    EXPECT_EQ(team.name, "Luna · Atlas · Forge");
    EXPECT_EQ(fields.screen.get(), TarvikOrbWindow::Screen::chat());
    // A team's chat key stands where an agent's id would, so the window treats the team as the one
    // being talked to.
    EXPECT_EQ(fields.selectedAgent.get(), team.chatKey());
    ASSERT_TRUE(model->pendingChat.peek());
    EXPECT_EQ(model->pendingChat.peek()->model, team.chatKey());

    // Assembling the same agents again finds the same team.
    fields.screen.set(TarvikOrbWindow::Screen::picker());
    host->frame();
    host->find(text("Assemble team · 3")).tap();
    // The second team has the same name and members as the first, and the store merges such teams.
    EXPECT_EQ(model->teamStore.teams().size(), 1u);
}

class TeamsSheetTest : public OrbWindowTest {
protected:
    // The panel function answers in place of the system's file dialog. It is null for tests that
    // never choose files.
    std::unique_ptr<TestHost> sheet(OpenPanelKey::Value panel = nullptr)
    {
        return std::make_unique<TestHost>(View(TarvikOrbTeamsSheet{model.get(), [this] { ++closes; }, {}}),
                                          views::Size{660, 520},
                                          views::EnvironmentValues().with<OpenPanelKey>(std::move(panel)));
    }
    // Refers to the store's live list, so it shows each change at once. A test that needs a team
    // after deleting it has to take a copy.
    const std::vector<TarvikOrbTeam>& teams() const { return model->teamStore.teams(); }

    int closes = 0;
};

TEST_F(TeamsSheetTest, ANewTeamTakesItsMembersInTheOrderChosenAndABlankNameBecomesUntitled)
{
    // Atlas and nova are hired so that the editor offers them; orb is chosen below without being
    // hired here.
    model->hire("atlas");
    model->hire("nova");
    auto host = sheet();
    EXPECT_TRUE(host->contains(text("No teams yet")));
    writeRender(*host, "teams-sheet-empty");

    host->find(text("New team")).tap();
    EXPECT_TRUE(host->contains(text("New team"))) << "the title of a new team";
    // A team without members cannot be saved, whereas a blank name is no obstacle.
    EXPECT_FALSE(host->find(text("Save team")).isEnabled());
    host->find(label(TarvikOrbCopy::name("atlas"))).tap();
    host->find(label(TarvikOrbCopy::name("orb"))).tap();
    host->find(label(TarvikOrbCopy::name("nova"))).tap();
    // The second tap takes nova out again. The remaining members stay in the order they were
    // chosen, atlas before orb, unlike in the picker, where the roster puts Orb first.
    host->find(label(TarvikOrbCopy::name("nova"))).tap();
    host->find(label("What is this team for?")).tap();
    host->type("   ");
    writeRender(*host, "teams-sheet-editor");
    host->find(text("Save team")).tap();

    ASSERT_EQ(teams().size(), 1u);
    EXPECT_EQ(teams()[0].name, "Untitled team");
    EXPECT_EQ(teams()[0].members, (std::vector<std::string>{"atlas", "orb"}));
    // The time comes from the clock handed to the model, so it can be compared exactly.
    EXPECT_EQ(teams()[0].created, clock.now());
    EXPECT_TRUE(host->contains(text(TarvikOrbCopy::name("atlas") + ", " + TarvikOrbCopy::name("orb"))));
    writeRender(*host, "teams-sheet-list");
}

TEST_F(TeamsSheetTest, EditingKeepsTheTeamAndItsMembersThatAreNoLongerHired)
{
    // One answer for each time the panel opens: two paths, a cancel, then a single path. The taps
    // below must open it no more than three times, as a further call would read from an empty
    // list.
    std::vector<std::optional<std::vector<std::string>>> answers{std::vector<std::string>{"/a", "/b"}, std::nullopt,
                                                                 std::vector<std::string>{"/c"}};
    auto host = sheet([&](const OpenPanelOptions& options) {
        EXPECT_TRUE(options.allowsMultipleSelection && options.canChooseDirectories && options.canChooseFiles);
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    model->teamStore.save({tarvik::Uuid::random(), " Crew ", {"forge"}, {}, {}, tarvik::Date{1}});
    // Taken from the store before the edit, to show afterwards that the team was changed and not
    // made anew.
    const auto id = teams()[0].id;
    host->frame();
    host->find(text("Edit")).tap();
    EXPECT_TRUE(host->contains(text("Edit team")));
    EXPECT_TRUE(host->contains(text("Starting files…")));
    host->find(text("Starting files…")).tap();
    host->find(text("2 file(s)")).tap(); // cancelled: the two stay
    // A new choice replaces the earlier one: after /a and /b the team ends with /c alone, not with
    // three files.
    host->find(text("2 file(s)")).tap();
    host->find(text("Save team")).tap();

    ASSERT_EQ(teams().size(), 1u);
    EXPECT_EQ(teams()[0].id, id);
    EXPECT_EQ(teams()[0].name, " Crew ") << "a name with spaces around it is kept as typed";
    // The editor offers hired agents, and saving must not drop a member just because it is not
    // among them.
    EXPECT_EQ(teams()[0].members, std::vector<std::string>{"forge"}) << "forge is not hired, and stays";
    EXPECT_EQ(teams()[0].files, std::vector<std::string>{"/c"});
    EXPECT_TRUE(host->contains(text(TarvikOrbCopy::name("forge") + " · 1 file(s)")));

    host->find(text("Edit")).tap();
    // Cancel leaves the editor and returns to the list; only Close ends the sheet, so one close is
    // counted for the two taps.
    host->find(text("Cancel")).tap();
    host->find(label("Close")).tap();
    EXPECT_EQ(closes, 1);
}

TEST_F(TeamsSheetTest, ANameIsBoundedAndALongOneNeverHidesTheRowsButtons)
{
    // A name saved before names were bounded, 6 KB long.
    model->teamStore.save({tarvik::Uuid::random(), std::string(6 * 1024, 'n'), {"forge"}, {}, {}, tarvik::Date{1}});
    auto host = sheet();
    host->frame();
    // The sheet is 660 points wide. A name that pushed the row wider would move a button's right
    // edge past that, or squeeze the button to no width.
    for (const char* button : {"Edit", "Delete"}) {
        const auto frame = host->find(text(button)).frame();
        EXPECT_LE(frame.x + frame.width, 660) << button << " is on the sheet";
        EXPECT_GT(frame.width, 0) << button;
    }

    // A name that is too long can still be opened for editing, but it has to be shortened before
    // the team can be saved.
    host->find(text("Edit")).tap();
    EXPECT_TRUE(host->contains(text(TarvikOrbTeamsSheet::nameTooLongSentence)));
    EXPECT_FALSE(host->find(text("Save team")).isEnabled());
    writeRender(*host, "teams-sheet-name-too-long");
    host->find(label("What is this team for?")).tap();
    host->press(views::Key::home);
    // Home and then Shift with End selects the whole name, so the typed text replaces it and is
    // not added to the 6144 letters.
    host->press(views::Key::end, {.shift = true});
    host->type(std::string(80, 'n'));
    EXPECT_FALSE(host->contains(text(TarvikOrbTeamsSheet::nameTooLongSentence)));
    host->find(text("Save team")).tap();
    // Eighty letters are accepted and stored uncut.
    EXPECT_EQ(teams()[0].name, std::string(80, 'n'));
}

TEST_F(TeamsSheetTest, DeletingAsksFirstAndLeavesTheTeamsChatsInTheLibrary)
{
    model->teamStore.save({tarvik::Uuid::random(), "Crew", {"forge", "nova"}, {}, {}, tarvik::Date{1}});
    // A copy, because the team is saved again near the end, after the list has lost it.
    const TarvikOrbTeam team = teams()[0];
    model->startChat(team.chatKey(), team.name);
    auto host = sheet();
    host->find(text("Delete")).tap();
    EXPECT_TRUE(host->contains(text("Delete \u201CCrew\u201D?")));
    host->find(text("Cancel")).tap();
    EXPECT_EQ(teams().size(), 1u);

    host->find(text("Delete")).tap();
    // The row's button has the same text and is found first, so the alert's button is the last
    // match.
    host->findAll(text("Delete")).back().tap(); // the alert's destructive button
    EXPECT_TRUE(teams().empty());
    EXPECT_FALSE(model->pendingChat.peek()) << "the team's open chat closes";
    EXPECT_TRUE(host->contains(text("No teams yet")));

    // A change that cannot be written says so in the sheet.
    settleWrites();
    // With the pending writes finished, nothing can put the file back. A folder then takes its
    // path, which makes the next write fail.
    std::filesystem::remove(model->teamStore.currentFile());
    std::filesystem::create_directory(model->teamStore.currentFile());
    model->teamStore.save(team);
    // The problem is set when the write has been tried, and the sheet shows it from the next frame
    // on.
    settleWrites();
    host->frame();
    EXPECT_TRUE(host->contains(views::textContaining("Your teams could not be saved")));
}

TEST(TarvikOrbTeamsSheet, TheSummaryLineNamesEveryMemberAndCountsTheFiles)
{
    const std::vector<std::string> seven{"luna", "atlas", "forge", "nova", "iris", "aegis", "mira"};
    TarvikOrbTeam team{tarvik::Uuid::random(), "Big", seven, {}, {}, {}};
    std::string names;
    // Builds the expected line from the same names the sheet uses. With seven members none is cut
    // off or summed up as a number.
    for (const auto& id : seven)
        names += (names.empty() ? "" : ", ") + TarvikOrbCopy::name(id);
    EXPECT_EQ(TarvikOrbTeamsSheet::members(team), names);
    team.members = {};
    EXPECT_EQ(TarvikOrbTeamsSheet::members(team), "nobody yet");
    team.members = {"luna", "atlas"};
    // The file count follows the names after a dot and is left out when there are no files, as in
    // the two lines checked above.
    team.files = {"/a", "/b", "/c"};
    EXPECT_EQ(TarvikOrbTeamsSheet::members(team),
              TarvikOrbCopy::name("luna") + ", " + TarvikOrbCopy::name("atlas") + " · 3 file(s)");
}

TEST(TarvikTeamFace, ShowsAtMostThreeFacesTheFirstLeftAndRaised)
{
    // No members give no picture at all, and a fourth member is left out.
    const struct {
        std::vector<std::string> members;
        std::size_t faces;
    } cases[] = {{{}, 0}, {{"luna"}, 1}, {{"luna", "atlas", "forge", "nova"}, 3}};
    for (const auto& entry : cases) {
        TestHost host(View(TarvikTeamFace{entry.members, 100}), {100, 100});
        const auto images = host.findAll(views::kind("Image"));
        // Has to stop on a wrong count, because the first image is read below.
        ASSERT_EQ(images.size(), entry.faces);
        if (!entry.faces)
            continue;
        // Each face is 66 points; the first sits 0.34 of that left of centre and 0.1 of it higher.
        const auto first = images.front().frame();
        // With 0.34 × 66 = 22.44 and 0.1 × 66 = 6.6, the centre is expected at 27.56 across and
        // 43.4 down, within half a point. A lone face is held to the same place as the first of
        // three.
        EXPECT_NEAR(first.midX(), 50 - 0.34 * 66, 0.5);
        EXPECT_NEAR(first.midY(), 50 - 0.1 * 66, 0.5);
    }
    TestHost four(View(TarvikTeamFace{{"luna", "atlas", "forge", "nova"}, 100}), {100, 100});
    writeRender(four, "team-face");
}

} // namespace tarvik::testing

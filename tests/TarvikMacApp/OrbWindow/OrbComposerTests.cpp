#include "OrbWindowTesting.hpp"

#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbAttachments.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/FilePanels.hpp"

#include "Support/TempFolder.hpp"

#include <algorithm>

namespace tarvik::testing {

using views::id;
using views::label;
using views::text;
using Screen = TarvikOrbWindow::Screen;

namespace {

// Agents registered at run time whose display names hold capitals, spaces and dots.
class ComposerExtraAgents {
public:
    // Writes into the registry behind TarvikOrbCopy::extra(), keyed by agent id. The id and the
    // display name differ on purpose: a tag built from "Q.A. Lead" would not match one built from
    // "qa-lead".
    ComposerExtraAgents()
    {
        for (const auto& [agent, name] :
             {std::pair{"code-reviewer", "Code Reviewer"}, std::pair{"qa-lead", "Q.A. Lead"}}) {
            TarvikAgentDefinition definition;
            definition.id = agent;
            definition.name = name;
            TarvikOrbCopy::extra()[agent] = definition;
        }
    }
    // The registry outlives this object, so the same two ids must be taken out again or later
    // tests would meet these agents.
    ~ComposerExtraAgents()
    {
        TarvikOrbCopy::extra().erase("code-reviewer");
        TarvikOrbCopy::extra().erase("qa-lead");
    }
};

} // namespace

TEST_F(OrbWindowTest, TheMessageCarriesTheMentionTagsTheTrimmedTextAndTheFiles)
{
    // Has to live until the end of the test, as the mentions below are looked up while it is
    // registered.
    const ComposerExtraAgents extras;
    // Tags come first, in the order of mention, then the trimmed text, then the paths. The first
    // mention is the addressee and wins over the selection: with "qa-lead" before "code-reviewer"
    // and "orb" selected, the message goes to "qa-lead". Without mentions the selected agent gets
    // it, and without a selection "orb" does. A blank draft gives no message, even when it has a
    // mention and a file.
    const struct {
        const char* draft;
        std::vector<std::string> mentioned;
        std::optional<std::string> selected;
        std::vector<std::string> attached;
        std::optional<std::pair<std::string, std::string>> message;
    } cases[] = {
        {"  check the login flow\n",
         {"code-reviewer", "qa-lead"},
         "orb",
         {},
         std::pair{"@code-reviewer @qa-lead check the login flow", "code-reviewer"}},
        {"check it", {"qa-lead", "code-reviewer"}, "orb", {}, std::pair{"@qa-lead @code-reviewer check it", "qa-lead"}},
        {" hello ", {}, std::nullopt, {}, std::pair{"hello", "orb"}},
        {"hello", {}, "forge", {}, std::pair{"hello", "forge"}},
        {"read these",
         {},
         "orb",
         {"/tmp/notes/a.txt", "/tmp/b c.md"},
         std::pair{"read these\n\nAttached files:\n/tmp/notes/a.txt\n/tmp/b c.md", "orb"}},
        {" \t", {}, "orb", {}, std::nullopt},
        {"\n\n", {"forge"}, "orb", {"/tmp/a"}, std::nullopt},
    };
    for (const auto& example : cases) {
        // A new window for each case, so no mention or file carries over from the one before.
        TarvikOrbWindow window(*model);
        window.draft.set(example.draft);
        window.mentioned.set(example.mentioned);
        window.selectedAgent.set(example.selected);
        window.attached.set(example.attached);
        EXPECT_EQ(window.message(), example.message) << example.draft;
    }
}

TEST_F(OrbWindowTest, SendingEmptiesTheComposerAndBlankDraftsCannotBeSent)
{
    signInDirectly();
    auto host = show();
    const struct {
        const char* draft;
        bool sendable;
    } drafts[] = {{"", false}, {"   ", false}, {"\n\n", false}, {" \t\n ", false}, {"\nhi\n", true}};
    for (const auto& example : drafts) {
        fields.draft = example.draft;
        host->frame();
        EXPECT_EQ(host->find(label("Send")).isEnabled(), example.sendable) << '"' << example.draft << '"';
    }

    // With a mention in place the field asks "What should they do?", which is the label it is
    // found by below.
    fields.draft = "";
    fields.mentioned = {"forge"};
    fields.attached = {"/tmp/a.txt"};
    host->frame();
    host->find(label("What should they do?")).tap();
    host->type("fix the build");
    host->find(label("Send")).tap();
    EXPECT_EQ(fields.draft.get(), "");
    EXPECT_TRUE(fields.mentioned.get().empty());
    EXPECT_TRUE(fields.attached.get().empty());
    EXPECT_EQ(fields.selectedAgent.get(), "orb"); // sending leaves the selection alone
}

TEST_F(OrbWindowTest, AClickAnywhereInTheComposerBoxOffItsButtonsTypesIntoIt)
{
    signInDirectly();
    const auto placeholder = label("Describe the task — or paste a build error");
    const struct {
        const char* where;
        // A plain function pointer suffices because the lambdas capture nothing; each works out
        // its point from the frames as laid out, not from fixed coordinates.
        views::Point (*point)(const views::Rect& box, const views::Rect& field);
    } places[] = {
        {"above the text line",
         [](const views::Rect& box, const views::Rect& field) {
             return views::Point{field.midX(), (box.minY() + field.minY()) / 2};
         }},
        {"under the text line",
         [](const views::Rect&, const views::Rect& field) {
             return views::Point{field.midX(), field.maxY() + 8};
         }},
        {"beside it at the leading edge",
         [](const views::Rect& box, const views::Rect& field) {
             return views::Point{box.minX() + 6, field.midY()};
         }},
        {"between the pills",
         [](const views::Rect& box, const views::Rect&) {
             return views::Point{box.midX(), box.maxY() - 24};
         }},
    };
    for (const auto& place : places) {
        // Text and focus are cleared and the window shown anew, so "hi" can only arrive through
        // the tap at this place.
        fields.draft = "";
        fields.composing = false;
        auto host = show();
        const views::Rect box = host->find(id("composer")).frame();
        const views::Point point = place.point(box, host->find(placeholder).frame());
        // Stops here if a change of layout has moved the point out of the box, since the typing
        // below would then prove nothing.
        ASSERT_TRUE(box.contains(point)) << place.where;
        host->tap(point);
        host->type("hi");
        EXPECT_EQ(fields.draft.get(), "hi") << place.where;
        EXPECT_TRUE(fields.composing.get()) << place.where;
    }
    // The buttons in the box still do their own work.
    auto host = show();
    host->find(label("Mention an agent")).tap();
    EXPECT_TRUE(fields.showsAgentPicker.get());
}

TEST_F(OrbWindowTest, WhileAReplyIsLiveTheSendButtonStopsAndReturnKeepsTheText)
{
    signInDirectly();
    // The reply belongs to a chat with a random id, not to one that is open, and the button still
    // turns into Stop.
    model->live = TarvikMacModel::Live{Uuid::random(), Uuid::random(), "forge", "Working", std::nullopt};
    fields.draft = "next question";
    auto host = show();
    EXPECT_FALSE(host->contains(label("Send")));
    auto stop = host->find(label("Stop"));
    EXPECT_TRUE(stop.isEnabled());
    stop.hover();
    EXPECT_EQ(host->tooltip(), "Stop");
    // Focus is needed first, so that Return reaches the text field; while a reply is live it
    // neither sends the draft nor clears it.
    host->find(id("composer.text")).tap();
    host->press(views::Key::returnKey);
    EXPECT_EQ(fields.draft.get(), "next question");
}

TEST_F(OrbWindowTest, AMentionTypedAndClickedBecomesAChip)
{
    signInDirectly();
    // Seven hires and the router make more candidates than the list has rows, which is what puts
    // its limit to the test.
    for (const char* agent : {"luna", "atlas", "forge", "nova", "iris", "aegis", "mira"})
        model->hire(agent);
    auto host = show();
    host->find(label("Describe the task — or paste a build error")).tap();
    host->type("@");
    // Every candidate matches an empty query; the list shows the first six, the router first.
    EXPECT_EQ(host->find(id("mentions")).frame().height, 6 * 32 + 5 * 1 + 2 * 6);
    EXPECT_TRUE(host->contains(text("@ambrel")));
    EXPECT_TRUE(host->contains(text("@qa-engineer")));
    EXPECT_FALSE(host->contains(text("@security-engineer")));
    // The query is now "x", which no candidate matches, and the list goes away instead of standing
    // empty.
    host->type("x");
    EXPECT_FALSE(host->contains(id("mentions")));

    // The query is the word after the last "@", with the draft's other words left out, and
    // capitals make no difference: "AMB" finds @ambrel.
    fields.draft = "please look @AMB";
    host->frame();
    const views::Rect composer = host->find(id("composer")).frame();
    const views::Rect list = host->find(id("mentions")).frame();
    // In the empty state the list hangs 8 points below the composer, unlike in an open chat, where
    // it stands above.
    EXPECT_DOUBLE_EQ(list.minY(), composer.maxY() + 8);
    EXPECT_DOUBLE_EQ(list.minX(), composer.minX() + 8);
    EXPECT_DOUBLE_EQ(list.width, 300);
    EXPECT_TRUE(host->contains(text("@ambrel")));
    render(*host, "mentions");

    host->find(text("@ambrel")).tap();
    // Only the typed "@AMB" is taken out; the space before it stays, so writing can go on at once.
    EXPECT_EQ(fields.draft.get(), "please look ");
    EXPECT_EQ(fields.mentioned.get(), std::vector<std::string>{"orb"});
    EXPECT_FALSE(host->contains(id("mentions")));
    EXPECT_TRUE(host->contains(label("What should they do?")));

    // Accepting an agent that is already a chip only removes the typed word.
    fields.draft = "and @am";
    host->frame();
    host->find(text("@ambrel")).tap();
    EXPECT_EQ(fields.draft.get(), "and ");
    EXPECT_EQ(fields.mentioned.get(), std::vector<std::string>{"orb"});
    render(*host, "chips");

    // Taking the chip away leaves the draft as it is, because the mention is held apart from the
    // text.
    host->find(label("Remove Ambrel")).tap();
    EXPECT_TRUE(fields.mentioned.get().empty());
    EXPECT_EQ(fields.draft.get(), "and ");
}

TEST_F(OrbWindowTest, TheAgentPillAddsAChipOnceAndCloses)
{
    signInDirectly();
    auto host = show();
    // The picker's row of the router: under the picker's search field, where neither the sidebar's
    // group nor the chip is.
    const auto pickRouter = [&] {
        // Several texts read "Ambrel", so the row is told by its place: at most 40 points left of
        // the search field's leading edge, not beyond its trailing edge, and less than 60 points
        // under it. The comma in the return taps the row and then yields true; false means that no
        // text fitted.
        const views::Rect field = host->find(label("Search agent or team")).frame();
        for (auto& found : host->findAll(text("Ambrel"))) {
            const views::Rect row = found.frame();
            if (row.minX() >= field.minX() - 40 && row.minX() <= field.maxX() && row.minY() > field.maxY() &&
                row.minY() < field.maxY() + 60)
                return found.tap(), true;
        }
        return false;
    };
    host->find(label("Mention an agent")).tap();
    EXPECT_TRUE(fields.showsAgentPicker.get());
    render(*host, "agent-picker");
    ASSERT_TRUE(pickRouter());
    EXPECT_EQ(fields.mentioned.get(), std::vector<std::string>{"orb"});
    EXPECT_FALSE(fields.showsAgentPicker.get());

    host->find(label("Mention an agent")).tap();
    render(*host, "agent-picker-chosen");
    // Picking the router again neither removes its chip nor adds a second one, and the picker
    // closes just the same.
    ASSERT_TRUE(pickRouter());
    EXPECT_EQ(fields.mentioned.get(), std::vector<std::string>{"orb"});
    EXPECT_FALSE(fields.showsAgentPicker.get());
}

TEST_F(OrbWindowTest, TheModelPillShowsTheResolvedModelAndWritesThePick)
{
    signInDirectly();
    // The stored name matches no model on offer, so the pill has to show the one it resolves to,
    // not the stored text.
    model->library.mutate([](TarvikMacLibrary& library) { library.settings.modelName = "Imaginary 9"; });
    auto host = show();
    ASSERT_TRUE(host->contains(text("Claude Haiku 4.5")));
    host->find(text("Claude Haiku 4.5")).tap();
    EXPECT_TRUE(fields.showsModels.get());
    render(*host, "models");
    host->find(text("Gemini Flash")).tap();
    // The pick is written to the library's settings, and the pill reads it back from there.
    EXPECT_EQ(model->library.get().settings.modelName, "Gemini Flash");
    EXPECT_FALSE(fields.showsModels.get());
    EXPECT_TRUE(host->contains(text("Gemini Flash")));
}

TEST_F(OrbWindowTest, TheComputerPillFollowsWhereAgentsWork)
{
    signInDirectly();
    using State = TarvikComputerSession::State;
    // Working here outranks the session: the first case has a paused one and still gets the
    // laptop. Otherwise only creating and paused have glyphs of their own; running, ended and no
    // session at all share the desktop computer.
    const struct {
        bool workHere;
        std::optional<State> session;
        const char* glyph;
        const char* tooltip;
    } cases[] = {
        {true, State::paused(), "laptopcomputer", "Working on this computer"},
        {false, std::nullopt, "desktopcomputer", "Cloud Computer"},
        {false, State::creating(), "hourglass", "Cloud Computer"},
        {false, State::paused(), "pause.circle", "Cloud Computer"},
        {false, State::running(), "desktopcomputer", "Cloud Computer"},
        {false, State::ended("stopped"), "desktopcomputer", "Cloud Computer"},
    };
    for (const auto& example : cases) {
        model->workHere = example.workHere;
        // Without the else branch a case that has no session would keep the one set by the case
        // before it.
        if (example.session) {
            TarvikComputerSession session;
            session.state = *example.session;
            model->computer = session;
        } else
            model->computer = std::nullopt;
        TarvikOrbWindow window(*model);
        EXPECT_EQ(window.computerGlyph(), example.glyph) << example.glyph;
    }
    model->workHere = false;
}

TEST_F(OrbWindowTest, TheProjectNameIsTheFolderNameOrNoFolder)
{
    // A trailing slash must not count: "/home/ada/src/tarvik/" has nothing after its last slash,
    // yet the name is still "tarvik".
    const struct {
        std::optional<std::string> path;
        const char* name;
    } cases[] = {{std::nullopt, "No folder"}, {"/home/ada/src/tarvik", "tarvik"}, {"/home/ada/src/tarvik/", "tarvik"}};
    for (const auto& example : cases) {
        model->projectPath = example.path;
        EXPECT_EQ(TarvikOrbWindow(*model).projectName(), example.name);
    }
}

TEST_F(OrbWindowTest, AttachedFilesAreShownAndReplacedByTheNextChoice)
{
    signInDirectly();
    // The test keeps its own pointer to the panel, so it can read what was asked and change the
    // answer between choices.
    auto panels = std::make_shared<ChosenFiles>(std::vector<std::string>{"/tmp/one/a.txt", "/tmp/two/b.txt"});
    views::FilePanels::setShared(panels);
    auto host = show();
    host->find(label("Add")).tap();
    host->find(text("Attach files…")).tap();
    // Has to hold before asked[0] is read below.
    ASSERT_EQ(panels->asked.size(), 1u);
    EXPECT_TRUE(panels->asked[0].allowsMultipleSelection);
    EXPECT_FALSE(panels->asked[0].canChooseDirectories);
    EXPECT_EQ(fields.attached.get(), (std::vector<std::string>{"/tmp/one/a.txt", "/tmp/two/b.txt"}));
    EXPECT_TRUE(host->contains(text("a.txt")));
    render(*host, "attached");
    host->find(label("Remove a.txt")).tap();
    EXPECT_EQ(fields.attached.get(), std::vector<std::string>{"/tmp/two/b.txt"});
    EXPECT_FALSE(host->contains(text("a.txt")));

    // The new choice takes the place of the old: b.txt, still attached until now, is gone and only
    // c.txt is left.
    panels->paths = std::vector<std::string>{"/tmp/c.txt"};
    host->find(label("Add")).tap();
    host->find(text("Attach files…")).tap();
    EXPECT_EQ(fields.attached.get(), std::vector<std::string>{"/tmp/c.txt"});
    // An empty answer stands for a cancelled panel, which must keep the files already attached and
    // not clear them.
    panels->paths = std::nullopt;
    host->find(label("Add")).tap();
    host->find(text("Attach files…")).tap();
    EXPECT_EQ(fields.attached.get(), std::vector<std::string>{"/tmp/c.txt"});
}

TEST_F(OrbWindowTest, ThePlusMenuOffersAFolderToAgentsThatNeedAProject)
{
    signInDirectly();
    auto host = show();
    host->find(label("Add")).tap();
    EXPECT_TRUE(host->contains(text("Choose folder…")));
    EXPECT_FALSE(host->contains(text("No folder")));
    // Closes the menu, so that the next tap on Add opens it afresh with the folder known.
    host->press(views::Key::escape);

    model->projectPath = std::string("/home/ada/src/tarvik");
    host->frame();
    host->find(label("Add")).tap();
    // The folder's name heads its entries, set apart from them in look and in what it is read as.
    const auto heading = host->find(text("tarvik"));
    const auto traits = heading.accessibility().traits;
    EXPECT_NE(std::ranges::find(traits, views::AccessibilityTrait::isHeader), traits.end());
    // The heading is set lower than an entry, which keeps it from looking like something to
    // choose.
    EXPECT_LT(heading.frame().height, host->find(text("Choose folder…")).frame().height);

    for (const TarvikMacTheme theme : {TarvikMacTheme::Case::light, TarvikMacTheme::Case::dark}) {
        // The palette is set apart from the view's color scheme, so both have to be given the same
        // theme, and the palette before the view is built.
        Dad::usePalette(theme, model->library.peek().settings.font);
        views::TestHost themed(views::View(OrbWindowShown{fields.window(*model)})
                                   .environment<views::ColorSchemeKey>(theme.isDark() ? views::ColorScheme::dark
                                                                                      : views::ColorScheme::light),
                               {1100, 760});
        themed.find(label("Add")).tap();
        render(themed, "plus-menu-folder-" + std::string(theme.rawValue()));
    }
    // The palette is shared beyond this test's views, so the light one is put back after the loop
    // has ended on dark.
    Dad::usePalette(TarvikMacTheme::Case::light, model->library.peek().settings.font);
}

TEST_F(OrbWindowTest, ThePlusMenuOpensTheFoldersWorldAndWithTwoSnapshotsItsHistory)
{
    signInDirectly();
    auto host = show();
    model->projectPath = std::string("/home/ada/src/shop");
    TarvikBrain brain;
    brain.name = "shop";
    host->frame();
    host->find(label("Add")).tap();
    // A brain without components has no world to show.
    EXPECT_FALSE(host->contains(text("World")));
    host->press(views::Key::escape);

    brain.components = {{.id = "cart", .name = "Cart", .kind = TarvikComponentKind::ui}};
    model->brain = brain;
    // One snapshot is no history yet: World is offered as soon as the brain has a component,
    // History only with the second snapshot further down.
    model->snapshots = std::vector<TarvikSnapshot>{{Uuid::random(), Date{10}, "Opened", brain, {}}};
    host->frame();
    host->find(label("Add")).tap();
    EXPECT_FALSE(host->contains(text("History")));
    host->find(text("World")).tap();
    EXPECT_TRUE(host->contains(text("UI")));
    host->find(label(TarvikL10n::s("common.close"))).tap();
    EXPECT_FALSE(host->contains(text("UI")));

    model->snapshots = std::vector<TarvikSnapshot>{{Uuid::random(), Date{10}, "Opened", brain, {}},
                                                   {Uuid::random(), Date{20}, "Rebuilt", brain, {}}};
    host->frame();
    host->find(label("Add")).tap();
    host->find(text("History")).tap();
    EXPECT_TRUE(host->contains(text("Rebuilt")));
    // The note stands once for each of the two snapshots.
    EXPECT_EQ(host->findAll(text(TarvikL10n::s("world.time.norestore"))).size(), 2u);

    // The sample universes (-screen universes): work asked for in one adds a step to it.
    fields.screen.set(TarvikOrbWindow::Screen::sampleUniverses());
    host->frame();
    // The step counts the cards show, first card first.
    const std::string stepsPrefix = TarvikL10n::s("world.universes.steps", {0}).substr(0, 5);
    const auto steps = [&host, &stepsPrefix] {
        std::vector<std::string> shown;
        for (auto& line : host->findAll(views::textContaining(stepsPrefix)))
            shown.push_back(line.text().value_or(""));
        return shown;
    };
    // Read before the work is asked for; the lists are compared as a whole, so a change on
    // whichever card took the work is noticed.
    const auto before = steps();
    ASSERT_FALSE(host->findAll(text(TarvikL10n::s("world.universes.work"))).empty());
    host->findAll(text(TarvikL10n::s("world.universes.work"))).front().tap();
    host->type("cut the cart");
    host->press(views::Key::returnKey);
    // Return also closes the field, so its placeholder has to be gone.
    EXPECT_FALSE(host->contains(label(TarvikL10n::s("world.universes.work.placeholder"))));
    EXPECT_NE(steps(), before);
}

TEST_F(OrbWindowTest, TheEmptyStateOffersOnlyWhatIsBuilt)
{
    signInDirectly();
    auto host = show();
    EXPECT_TRUE(host->contains(text("The operating system for AI agents.")));
    EXPECT_TRUE(host->contains(text("Ambrels")));
    EXPECT_TRUE(host->contains(text("Open a project")));
    EXPECT_TRUE(host->contains(text("Find an agent")));
    EXPECT_TRUE(host->contains(text("Pick a team")));
    render(*host, "empty");

    // A cancelled folder choice changes nothing.
    views::FilePanels::setShared(std::make_shared<ChosenFiles>(std::nullopt));
    host->find(text("Open a project")).tap();
    EXPECT_EQ(model->projectPath.get(), std::nullopt);
    EXPECT_EQ(fields.screen.get(), Screen::chat());

    // Leads to another screen right away, unlike the folder choice above, which depends on the
    // panel's answer.
    host->find(text("Find an agent")).tap();
    EXPECT_EQ(fields.screen.get(), Screen::marketplace());
}

TEST_F(OrbWindowTest, TheFolderChooserCarriesTheProjectSourcesInAnAppDocument)
{
    signInDirectly();
    auto host = show();
    const tarvik::testing::TempFolder project;
    project.write("Sources/App.swift", "import SwiftUI\n");
    project.write("web/main.ts", "export {}");
    project.write("README.md", "# not code");
    // The length is given because the bytes are not meant as text: 0xff cannot occur in UTF-8. The
    // two escaped bytes and the nine characters after them make 11.
    project.write("web/broken.js", std::string("\xff\xfe not text", 11));
    views::FilePanels::setShared(
        std::make_shared<ChosenFiles>(std::vector<std::string>{project.path().string() + "/"}));
    // The path handed over ends in a slash, and the document's name still has to be the folder's
    // own.
    host->find(text("Open a project")).tap();
    // The folder is read by a worker whose result waits in a queue, so the document can be looked
    // at only after this.
    settleFolderReading();

    const auto document = model->projectDocument.get();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->name, project.path().filename().string());
    EXPECT_EQ(document->accent, "blue");
    EXPECT_EQ(document->platform, "mac");
    EXPECT_TRUE(document->screens.empty());
    EXPECT_TRUE(document->collections.empty());
    ASSERT_TRUE(document->sources);
    auto sources = *document->sources;
    // The order in which files are found is not part of the rule, so both sides are compared by
    // path. README.md is missing because it is not code, and broken.js because it cannot be read
    // as text.
    std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    EXPECT_EQ(sources, (std::vector<TarvikSourceFile>{TarvikSourceFile("Sources/App.swift", "import SwiftUI\n"),
                                                      TarvikSourceFile("web/main.ts", "export {}")}));
}

TEST_F(OrbWindowTest, TheStartOfAChatShowsItsAgentAndItsStartersFillTheDraft)
{
    signInDirectly();
    // Cleared so that the "forge" expected below can only have come from the open chat as the
    // window is shown.
    fields.selectedAgent = std::nullopt;
    model->startChat("forge", "Engineer");
    auto host = show();
    EXPECT_TRUE(host->contains(text("Engineer")));
    EXPECT_TRUE(host->contains(text(TarvikOrbCopy::summary("forge"))));
    for (const auto& skill : TarvikOrbCopy::skills("forge"))
        EXPECT_TRUE(host->contains(text(skill))) << skill;
    EXPECT_EQ(fields.selectedAgent.get(), "forge");
    render(*host, "start-of-chat");

    const auto starters = TarvikOrbCopy::starters("forge");
    ASSERT_FALSE(starters.empty());
    fields.draft = "something else";
    host->frame();
    // A starter replaces the whole draft; nothing of "something else" is kept.
    host->find(text(starters.front())).tap();
    EXPECT_EQ(fields.draft.get(), starters.front());

    // With nothing said of the chat's agent, the composer sends to it.
    TarvikOrbWindow window = fields.window(*model);
    // The selection now disagrees with the open chat, and the chat wins.
    fields.selectedAgent = "luna";
    EXPECT_EQ(window.addressee(), "forge");
}

TEST_F(OrbWindowTest, AssigningFromAnAgentPageOpensThatAgentsChat)
{
    signInDirectly();
    fields.openAgent = TarvikOrbWindow::AgentSheet{"atlas"};
    fields.screen = Screen::marketplace();
    auto host = show();
    // Empty words open the chat without sending anything, so it has no turns afterwards.
    fields.window(*model).assign("atlas", "");
    host->frame();
    // The sheet has to close and the screen change as well, or the new chat would stay hidden
    // behind the marketplace.
    EXPECT_EQ(fields.openAgent.get(), std::nullopt);
    EXPECT_EQ(fields.selectedAgent.get(), "atlas");
    EXPECT_EQ(fields.screen.get(), Screen::chat());
    ASSERT_TRUE(model->openChat());
    // The chat's model field holds the agent's id here.
    EXPECT_EQ(model->openChat()->model, "atlas");
    EXPECT_TRUE(model->openChat()->turns.empty());
    EXPECT_TRUE(host->contains(text("Architect")));
}

TEST_F(OrbWindowTest, ATeamChatIsTheAddresseeWithoutMentions)
{
    // A team's chat has a key made of "team:" and an id in place of an agent's id. It is the
    // addressee as it stands, ahead of the selected "forge".
    const std::string key = "team:" + Uuid::random().string();
    model->startChat(key, "Team");
    TarvikOrbWindow window(*model);
    window.selectedAgent.set("forge");
    window.draft.set("plan the release");
    EXPECT_EQ(window.message(), std::pair(std::string("plan the release"), key));
}

TEST_F(OrbWindowTest, ASentMessageKeepsShowingItsAttachedFiles)
{
    signInDirectly();
    model->startChat("forge", "Engineer");
    fields.draft = "read these";
    fields.attached = {"/tmp/notes/a.txt"};
    // message() only puts the text together and leaves the chat alone, which is why the turn is
    // filed by hand below.
    const auto sent = fields.window(*model).message();
    ASSERT_TRUE(sent);
    // As the model files the person's turn of a message into the open chat.
    const auto chat = *model->openChat();
    model->remember(TarvikLinkTurn{.id = Uuid::random(),
                                   .chat = chat.id,
                                   .chatTitle = chat.title,
                                   .author = TarvikLinkTurn::Author::person,
                                   .text = sent->first,
                                   .at = clock.now(),
                                   .agent = std::nullopt,
                                   .evidence = std::nullopt});
    auto host = show();
    // The path goes to the model; the person sees the file as a chip under the words.
    EXPECT_NE(sent->first.find("/tmp/notes/a.txt"), std::string::npos);
    EXPECT_FALSE(host->contains(views::textContaining("/tmp/notes")));
    EXPECT_FALSE(host->contains(views::textContaining("Attached files")));
    EXPECT_TRUE(host->contains(text("read these")));
    host->find(text("a.txt")).hover();
    EXPECT_EQ(host->tooltip(), "/tmp/notes/a.txt");
    const views::Rect composer = host->find(id("composer")).frame();
    // The composer's lower edge keeps 22 points from the bottom of a window 760 high, which puts
    // it at 738.
    EXPECT_DOUBLE_EQ(composer.maxY(), 760 - 22);
    EXPECT_LE(composer.width, 720);
    render(*host, "transcript");
}

TEST(OrbAttachments, TheBlockOfPathsComesBackOutOfTheMessage)
{
    const std::vector<std::string> two{"/tmp/notes/a.txt", "/tmp/b c.md"};
    // Without paths no heading is added, so the message is the text alone.
    EXPECT_EQ(TarvikOrbAttachments::append("read", {}), "read");
    // The text has a blank line of its own, and split() must not cut there: only the block at the
    // end comes off.
    const auto parts = TarvikOrbAttachments::split(TarvikOrbAttachments::append("read\n\nthese", two));
    EXPECT_EQ(parts.text, "read\n\nthese");
    EXPECT_EQ(parts.paths, two);
    // What the person wrote is never taken for a block of paths.
    for (const std::string typed : {"see\n\nAttached files:", "see\n\nAttached files:\nnone yet",
                                    "see\n\nAttached files:\n/tmp/a\nand more", "Attached files:\n/tmp/a"}) {
        // Each of the four breaks the form in one way: a heading with no path after it, a line
        // that does not begin with a slash, words after the path, and a heading with no text
        // before it. The message then stays whole.
        const auto kept = TarvikOrbAttachments::split(typed);
        EXPECT_EQ(kept.text, typed);
        EXPECT_TRUE(kept.paths.empty()) << typed;
    }
}

TEST(OrbWindowTeams, ATeamIsSummedUpByItsMembers)
{
    // No team and an empty team are different: the first has neither summary nor chips, the second
    // has a sentence of its own and an empty list. Members are named by their role, so "forge" and
    // "iris" read "Engineer, QA Engineer".
    const struct {
        std::optional<TarvikOrbTeam> team;
        std::optional<std::string> summary;
        std::optional<std::vector<std::string>> chips;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {TarvikOrbTeam{Uuid::random(), "Empty", {}, {}, {}, {}}, "Nobody on this team yet.",
         std::vector<std::string>{}},
        {TarvikOrbTeam{Uuid::random(), "Pair", {"forge", "iris"}, {}, {}, {}},
         "Engineer, QA Engineer — working together.", std::vector<std::string>{"Engineer", "QA Engineer"}},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(TarvikOrbWindow::teamSummary(example.team), example.summary);
        EXPECT_EQ(TarvikOrbWindow::teamSkills(example.team), example.chips);
    }
}

TEST_F(OrbWindowTest, TheComposerShowsTheFolderBeingReadUntilItsBrainIsReady)
{
    signInDirectly();
    const TempFolder project;
    project.write("web/app.ts", "export const app = 1;");
    auto host = show();
    EXPECT_FALSE(host->contains(id("composer.reading")));

    // What the worker hands back waits in the queue the test has not pumped yet.
    model->open(project.path());
    host->frame();
    const std::string name = project.path().filename().string();
    EXPECT_TRUE(host->contains(text("Reading the folder \u201c" + name + "\u201d\u2026")));
    // Set by hand so that the count is known; until there is one, the line ends after the folder's
    // name.
    model->folderReading = std::size_t{300};
    host->frame();
    EXPECT_TRUE(host->contains(text("Reading the folder \u201c" + name + "\u201d\u2026 300 files so far")));
    render(*host, "reading-folder");

    // Lets the worker's result in, which takes the reading line away and brings the brain.
    settleFolderReading();
    host->frame();
    EXPECT_FALSE(host->contains(id("composer.reading")));
    ASSERT_TRUE(model->brain.peek());
    // The folder's single source file makes a single component.
    EXPECT_EQ(model->brain.peek()->components.size(), 1u);
}

} // namespace tarvik::testing

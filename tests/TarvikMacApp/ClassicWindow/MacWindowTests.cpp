/*
 * Tests the classic window by changing the fixture's shared model, having the host draw, and
 * asking the host which ids, labels and texts it holds. Control also runs the other way: taps, key
 * presses and typed text change the model, and the tests read the result back with peek(). A
 * change made to the model has to be drawn with frame() or advance() before the host is asked
 * about it. Folder choices pass through a recorded panel request, and the output of a real command
 * arrives through the fixture's queue.
 */
#include "ClassicTesting.hpp"

#include "Support/TempFolder.hpp"
#include "TarvikViews/PixelTesting.hpp"

#include <fstream>

using namespace tarvik::views;
namespace views = tarvik::views;
using Pane = TarvikMacModel::Pane;

namespace classic_window_tests {

// The ids run c0, c1 and so on, and the shared name does not matter, as callers vary only the
// number of components. Zero gives a brain with an empty list, which is a different case from no
// brain at all.
TarvikBrain brainWith(std::size_t components)
{
    TarvikBrain brain;
    for (std::size_t index = 0; index < components; ++index)
        brain.components.push_back(TarvikComponent{.id = "c" + std::to_string(index), .name = "Part"});
    return brain;
}

std::vector<TarvikSnapshot> snapshots(std::size_t count)
{
    std::vector<TarvikSnapshot> made(count);
    for (auto& snapshot : made) {
        snapshot.id = tarvik::Uuid::random();
        snapshot.brain = brainWith(1);
    }
    return made;
}

// The chat id ties the turn to its conversation. The turn's own id is random, so two turns with
// the same text stay distinct.
TarvikLinkTurn turn(const tarvik::Uuid& chat, TarvikLinkTurn::Author author, const std::string& text)
{
    TarvikLinkTurn made;
    made.id = tarvik::Uuid::random();
    made.chat = chat;
    made.author = author;
    made.text = text;
    return made;
}

} // namespace classic_window_tests

using namespace classic_window_tests;

// Adds nothing to the shared fixture and only gives these tests a suite name. GoogleTest
// constructs a new fixture object for each test, but the rows of a table inside one test share one
// model, so a row has to set whatever the row before it changed.
class MacWindowTest : public classic_testing::ClassicFixture {};

// The pane asked for is not always the pane shown. System and world need a brain with at least one
// component, and time needs a brain and at least two snapshots; otherwise the welcome pane takes
// their place. Chat, team, decisions and console show with neither. The world row with five
// snapshots and the time row with three components show that one count cannot stand in for the
// other.
TEST_F(MacWindowTest, TheCentreShowsOnePaneByPaneBrainAndSnapshots)
{
    struct Case {
        const char* name;
        Pane pane;
        std::optional<std::size_t> components; // none: no brain
        std::size_t snapshotCount;
        const char* shown;
    };
    const Case cases[] = {
        {"chat always", Pane::chat, std::nullopt, 0, "pane.chat"},
        {"system without a brain", Pane::system, std::nullopt, 0, "pane.welcome"},
        {"system with no components", Pane::system, 0, 0, "pane.welcome"},
        {"system with one component", Pane::system, 1, 0, "pane.system"},
        {"world with no components", Pane::world, 0, 5, "pane.welcome"},
        {"world with one component", Pane::world, 1, 0, "pane.world"},
        {"time with one snapshot", Pane::time, 3, 1, "pane.welcome"},
        {"time with two snapshots, whatever the components", Pane::time, 0, 2, "pane.time"},
        {"time with two snapshots but no brain", Pane::time, std::nullopt, 2, "pane.welcome"},
        {"team without a project", Pane::team, std::nullopt, 0, "pane.team"},
        {"decisions", Pane::decisions, std::nullopt, 0, "pane.decisions"},
        {"console", Pane::console, std::nullopt, 0, "pane.console"},
    };
    const auto host = window();
    for (const auto& entry : cases) {
        model->pane = entry.pane;
        // An optional holding 0 is still true, so a row with 0 components gets an empty brain and
        // a row with nullopt gets none. Wrapping the brain in std::optional gives both branches of
        // the conditional a common type.
        model->brain = entry.components ? std::optional(brainWith(*entry.components)) : std::nullopt;
        model->snapshots = snapshots(entry.snapshotCount);
        host->frame();
        EXPECT_TRUE(host->contains(views::id(entry.shown))) << entry.name;
        // One window serves the whole table, so looking for all eight ids also catches a pane left
        // over from the row before. Exactly one may be present.
        for (const char* other : {"pane.chat", "pane.welcome", "pane.system", "pane.world", "pane.time", "pane.team",
                                  "pane.decisions", "pane.console"}) {
            const bool shown = host->contains(views::id(other));
            EXPECT_EQ(shown, std::string(other) == entry.shown) << entry.name << ": " << other;
        }
    }
    // A fresh model shows both side columns and no pane strip; hiding the sidebar offers it back.
    model->pane = Pane::chat;
    model->brain = std::nullopt;
    host->frame();
    EXPECT_TRUE(host->contains(views::id("sidebar")));
    EXPECT_TRUE(host->contains(views::id("inspector")));
    EXPECT_FALSE(host->contains(views::id("console")));
    host->find(views::label("Hide the sidebar")).tap();
    host->advance(1);
    EXPECT_FALSE(host->contains(views::id("sidebar")));
    host->find(views::label("Show the sidebar")).tap();
    host->advance(1);
    EXPECT_TRUE(host->contains(views::id("sidebar")));
    EXPECT_FALSE(host->contains(views::label("Show the sidebar")));
}

// The subtitle has up to three pieces. For the chat on a server they are the server's address, a
// dot and "site", the last part of /src/site. A chat on this computer without a repository has
// just the name of the place, and so no dot. With no chat open there is no subtitle and the title
// is the application's name.
TEST_F(MacWindowTest, TheHeaderNamesTheOpenChatWhereItRunsAndItsRepository)
{
    const TarvikMacChat onServer = chat("Deploy", TarvikRunLocation::server("ada@build.example.org"), "/src/site");
    const TarvikMacChat here = chat("Sketch");
    model->library.mutate([&](TarvikMacLibrary& library) { library.folders = {folder("Work", {onServer, here})}; });
    // Without the sidebar, whose own title is the application's name.
    model->showsSidebar = false;
    const auto host = window();
    struct Case {
        const char* name;
        std::optional<tarvik::Uuid> open;
        const char* title;
        std::vector<std::string> subtitle; // empty: no subtitle
    };
    const Case cases[] = {
        {"no chat", std::nullopt, "ViruviRedaro", {}},
        {"server with a repository", onServer.id, "Deploy", {"ada@build.example.org", "·", "site"}},
        {"this computer without a repository", here.id, "Sketch", {TarvikRunLocation::thisMac().title()}},
    };
    for (const auto& entry : cases) {
        model->openChatID = entry.open;
        host->frame();
        EXPECT_TRUE(host->contains(views::text(entry.title))) << entry.name;
        EXPECT_EQ(host->contains(views::id("subtitle")), !entry.subtitle.empty()) << entry.name;
        EXPECT_EQ(host->contains(views::label("Choose a project folder")), entry.open.has_value()) << entry.name;
        for (const auto& text : entry.subtitle)
            EXPECT_TRUE(host->contains(views::text(text))) << entry.name << ": " << text;
        EXPECT_EQ(host->contains(views::text("·")), entry.subtitle.size() == 3) << entry.name;
    }
    // The inspector toggle says what it does and flips the column.
    EXPECT_TRUE(host->contains(views::label("Hide the team")));
    host->find(views::label("Hide the team")).tap();
    EXPECT_FALSE(model->showsInspector.peek());
    host->advance(1);
    EXPECT_FALSE(host->contains(views::id("inspector")));
    host->find(views::label("Show the team")).tap();
    EXPECT_TRUE(model->showsInspector.peek());
}

// The path is set directly and not through open(), so the folder need not exist for the strip to
// appear. The button labelled Build selects Pane::console, which has no recognised project behind
// this path and so gives its no-recipe message.
TEST_F(MacWindowTest, ThePaneStripAppearsWithAProjectAndChoosesThePane)
{
    const auto host = window();
    EXPECT_FALSE(host->contains(views::text("Build")));
    model->projectPath = std::string("/nowhere");
    host->frame();
    for (const char* label : {"Chat", "System", "World", "Time", "Team", "Decisions", "Build"})
        EXPECT_TRUE(host->contains(views::text(label))) << label;
    host->find(views::text("Build")).tap();
    EXPECT_EQ(model->pane.peek(), Pane::console);
    host->frame();
    EXPECT_TRUE(host->contains(views::text("ViruviRedaro has no recipe for this kind of project yet, and will not "
                                           "guess one.")));
}

// A chosen folder is recorded in two places: projectPath in the model and repoPath of the open
// chat, whether that chat is in the library or still pending. The fixture keeps the panel requests
// in asked and replies with panelAnswer.
TEST_F(MacWindowTest, ChoosingAProjectFolderRecordsItOnTheOpenChatFiledOrPending)
{
    tarvik::testing::TempFolder project;
    const TarvikMacChat filed = chat("Filed");
    model->library.mutate([&](TarvikMacLibrary& library) { library.folders = {folder("Work", {filed})}; });

    // Cancelled: nothing changes.
    model->open(filed.id);
    // No answer has been prepared yet, which stands for a cancelled panel. The request is recorded
    // all the same, so its options can be checked.
    TarvikMacWindow::chooseProject(*model, environment().get<OpenPanelKey>());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].canChooseDirectories);
    EXPECT_FALSE(asked[0].canChooseFiles);
    EXPECT_EQ(asked[0].prompt, "Open");
    EXPECT_FALSE(model->projectPath.peek());

    // This answer stays in place, so the later call for the pending chat gets the same folder.
    panelAnswer = std::vector<std::string>{project.path().string()};
    TarvikMacWindow::chooseProject(*model, environment().get<OpenPanelKey>());
    EXPECT_EQ(model->projectPath.peek(), project.path().string());
    EXPECT_EQ(model->library.peek().chat(filed.id)->repoPath, project.path().string());

    // A chat not filed yet keeps the folder and takes it into the library with its first turn.
    model->startChat("luna", "Luna");
    const tarvik::Uuid pending = *model->openChatID.peek();
    TarvikMacWindow::chooseProject(*model, environment().get<OpenPanelKey>());
    ASSERT_TRUE(model->pendingChat.peek());
    EXPECT_EQ(model->pendingChat.peek()->repoPath, project.path().string());
    model->remember(turn(pending, TarvikLinkTurn::Author::person, "hello"));
    ASSERT_TRUE(model->library.peek().chat(pending));
    EXPECT_EQ(model->library.peek().chat(pending)->repoPath, project.path().string());
}

// What decides the list is whether a chat is open, not whether it has turns. An open chat without
// turns gives an empty list and does not fall back to the recorded turns, so "Elsewhere" must not
// show up under it.
TEST_F(MacWindowTest, TheChatPaneShowsTheOpenChatsTurnsElseEveryTurnElseThePairingHint)
{
    TarvikMacChat withTurns = chat("Talk");
    const TarvikMacChat without = chat("Quiet");
    const TarvikLinkTurn mine = turn(withTurns.id, TarvikLinkTurn::Author::person, "Build it");
    const TarvikLinkTurn reply = turn(withTurns.id, TarvikLinkTurn::Author::tarvik, "Built.");
    withTurns.turns = {mine, reply};
    model->library.mutate([&](TarvikMacLibrary& library) { library.folders = {folder("Work", {withTurns, without})}; });
    // This turn names a chat that is in no folder, so its text can reach the pane only through
    // model->turns.
    const TarvikLinkTurn elsewhere = turn(tarvik::Uuid::random(), TarvikLinkTurn::Author::person, "Elsewhere");
    model->turns = std::vector<TarvikLinkTurn>{elsewhere};

    struct Case {
        const char* name;
        std::optional<tarvik::Uuid> open;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"open chat", withTurns.id, {"Build it", "Built."}},
        {"no chat: every recorded turn", std::nullopt, {"Elsewhere"}},
        {"open chat without turns", without.id, {}},
    };
    const auto host = window();
    for (const auto& entry : cases) {
        model->openChatID = entry.open;
        const auto shown = TarvikMacWindow::visibleTurns(*model);
        ASSERT_EQ(shown.size(), entry.texts.size()) << entry.name;
        for (std::size_t index = 0; index < shown.size(); ++index)
            EXPECT_EQ(shown[index].text, entry.texts[index]) << entry.name;
        host->frame();
        EXPECT_EQ(host->contains(views::text("Nothing paired yet.")), entry.texts.empty()) << entry.name;
    }
    model->openChatID = withTurns.id;
    host->frame();
    EXPECT_TRUE(host->contains(views::text("You")));
    EXPECT_TRUE(host->contains(views::text("Tarvik")));

    // The empty state by pairing state: only a paired phone changes it.
    model->openChatID = without.id;
    const std::string hint = "ViruviRedaro → Settings → Your computer on the phone, then type the code this window "
                             "shows.";
    // The quiet chat stays open, so the list is empty in every round and only the link state
    // varies. Waiting, connecting and failed count as not paired, just like idle. Being connected
    // swaps both hint texts for the paired message.
    for (const auto& state :
         {TarvikLinkState::idle(), TarvikLinkState::waiting("ABCD-EFGH"), TarvikLinkState::connecting(),
          TarvikLinkState::failed("no"), TarvikLinkState::connected("Ada's phone")}) {
        model->link = state;
        host->frame();
        const bool paired = state.isConnected();
        EXPECT_EQ(host->contains(views::text("Paired. Say something on your phone and it appears here.")), paired);
        EXPECT_EQ(host->contains(views::text("Nothing paired yet.")), !paired);
        EXPECT_EQ(host->contains(views::text(hint)), !paired);
    }
}

TEST_F(MacWindowTest, TheConsoleFollowsTheProjectAndItsRun)
{
    tarvik::testing::TempFolder node;
    // A package.json marks the folder as a Node project, and an empty object is enough. The stream
    // is a temporary that closes at the end of the statement, so the file is complete before the
    // folder is opened.
    std::ofstream(node / "package.json") << "{}";
    tarvik::testing::TempFolder plain;
    model->pane = Pane::console;
    const auto host = window();
    EXPECT_TRUE(host->contains(views::text("Open a project first.")));
    EXPECT_FALSE(host->contains(views::id("run.build")));

    model->open(plain.path());
    host->frame();
    EXPECT_TRUE(host->contains(views::text("Project")));
    EXPECT_TRUE(host->contains(views::text("ViruviRedaro has no recipe for this kind of project yet, and will not "
                                           "guess one.")));
    EXPECT_FALSE(host->contains(views::id("run.build")));

    model->open(node.path());
    host->frame();
    EXPECT_TRUE(host->contains(views::text("Node project")));
    EXPECT_TRUE(host->contains(views::text("Nothing has been run yet.")));
    EXPECT_TRUE(host->contains(views::id("run.build")));
    EXPECT_TRUE(host->find(views::text("Test")).isEnabled());

    // While either command runs both buttons are off, and only the running one says so.
    model->running = model->project.peek()->buildCommand();
    host->frame();
    EXPECT_FALSE(host->find(views::text("Running")).isEnabled());
    EXPECT_FALSE(host->find(views::text("Test")).isEnabled());
    model->running = std::nullopt;
    model->output = std::string("$ npm run build\nfirst\nsecond");
    host->frame();
    EXPECT_TRUE(host->contains(views::text("first")));
    EXPECT_TRUE(host->contains(views::text("second")));
    // A chunk that finishes a line and starts another shows in both rows.
    model->appendOutput(" half\nthird");
    host->frame();
    EXPECT_TRUE(host->contains(views::text("second half")));
    EXPECT_TRUE(host->contains(views::text("third")));
    EXPECT_FALSE(host->contains(views::text("second")));
}

TEST_F(MacWindowTest, TheConsoleStacksEveryLineInOrderAcrossItsBlocks)
{
    // Seventy lines span three blocks of the console; a blank line sits on a block's edge and keeps
    // its height.
    tarvik::testing::TempFolder node;
    std::ofstream(node / "package.json") << "{}";
    model->pane = Pane::console;
    model->open(node.path());
    std::string output;
    for (int line = 0; line < 70; ++line)
        output += line == 32 ? "\n" : "line " + std::to_string(line) + "\n";
    model->output = output.substr(0, output.size() - 1);
    const auto host = window();
    tarvik::testing::writeRender(*host, "classic-console-output");
    const auto top = [&](int line) { return host->find(views::text("line " + std::to_string(line))).frame().y; };
    const double height = top(1) - top(0);
    ASSERT_GT(height, 0);
    for (int line = 1; line < 70; ++line) {
        // The blank row has no text to find, so it is checked through the positions of the lines
        // below it.
        if (line == 32)
            continue;
        EXPECT_DOUBLE_EQ(top(line) - top(0), height * line) << "line " << line;
    }
}

TEST_F(MacWindowTest, ANodeProjectBuildsInTheConsole)
{
    // The shell finds programs only on its own fixed search path, never on the caller's PATH.
    try {
        TarvikShell::resolve("npm");
    } catch (const TarvikShellError&) {
        GTEST_SKIP() << "npm is not installed on this computer";
    }
    tarvik::testing::TempFolder node;
    std::ofstream(node / "package.json") << R"({"name": "fixture", "scripts": {"build": "echo compiled 3 files"}})";

    model->pane = Pane::console;
    model->open(node.path());
    const auto host = window();
    host->find(views::id("run.build")).tap();
    EXPECT_TRUE(model->running.peek());
    // The command's progress reaches the model through work posted to the queue, which this thread
    // has to drain. The loop stops once running is empty and gives up after 600 rounds of 100 ms,
    // about a minute.
    for (int round = 0; round < 600 && model->running.peek(); ++round)
        queue.waitAndDrain(std::chrono::milliseconds(100));
    // Takes in whatever was still queued as the run ended, before the output is read.
    queue.drain();
    host->frame();
    const std::string& output = model->output.peek();
    EXPECT_TRUE(output.starts_with("$ npm run build\n")) << output;
    EXPECT_NE(output.find("compiled 3 files"), std::string::npos) << output;
    EXPECT_NE(output.find("\n✓ finished in "), std::string::npos) << output;
    // npm also prints the script it is about to run, and that line contains the same words, so the
    // search in the output can match either. Only what the script itself prints makes a row that
    // reads exactly this.
    EXPECT_TRUE(host->contains(views::text("compiled 3 files")));
    EXPECT_TRUE(host->contains(views::textContaining("✓ finished in ")));
}

// Needs no window or model object, as both functions are called on the type. Seconds are cut off
// and not rounded: 2.7 becomes 2s. A run that timed out gets the cross even with exit code 0, as
// the last row shows. The leading newline starts a new row after output that did not end in one.
TEST(MacWindowConsole, ClosingLinesSayHowARunEnded)
{
    struct Case {
        std::int32_t exitCode;
        double duration;
        bool timedOut;
        const char* line;
    };
    const Case cases[] = {
        {0, 2.7, false, "\n✓ finished in 2s"},
        {1, 12.2, false, "\n✕ exit 1 after 12s"},
        {0, 900.4, true, "\n✕ exit 0 after 900s"},
    };
    for (const auto& entry : cases) {
        const TarvikCommandResult result{
            TarvikCommand::raw("npm", {"test"}, "npm test", TarvikCommandApproval::human({})), entry.exitCode, "",
            entry.duration, entry.timedOut};
        EXPECT_EQ(TarvikMacModel::closingLine(result), entry.line);
    }
    EXPECT_EQ(TarvikMacModel::failureLine(TarvikShellError::executableNotFound("npm")),
              "\n✕ executableNotFound(\"npm\")");
}

// Stored order puts D2 before D0, so a list sorted by id would fail here. The superseded D1 and
// the reverted D3 are left out. The filter is checked on its own first and then through the pane,
// where a row reads as the id, two spaces and the title.
TEST_F(MacWindowTest, TheDecisionsPaneListsOnlyActiveDecisionsInStoredOrder)
{
    model->pane = Pane::decisions;
    const auto host = window();
    EXPECT_TRUE(host->contains(views::text("No decisions recorded yet.")));
    TarvikBrain brain;
    const auto decision = [](std::string id, TarvikDecisionStatus status) {
        TarvikDecision made;
        made.id = id;
        made.title = "Title " + id;
        made.status = status;
        made.why = "Because " + id;
        return made;
    };
    brain.decisions = {decision("D2", TarvikDecisionStatus::active), decision("D1", TarvikDecisionStatus::superseded),
                       decision("D3", TarvikDecisionStatus::reverted), decision("D0", TarvikDecisionStatus::active)};
    const auto active = TarvikMacWindow::activeDecisions(brain);
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0].id, "D2");
    EXPECT_EQ(active[1].id, "D0");
    model->brain = brain;
    host->frame();
    EXPECT_TRUE(host->contains(views::text("D2  Title D2")));
    EXPECT_TRUE(host->contains(views::text("Because D0")));
    EXPECT_FALSE(host->contains(views::text("D1  Title D1")));
    EXPECT_LT(host->find(views::text("D2  Title D2")).frame().y, host->find(views::text("D0  Title D0")).frame().y);
}

// The sheet follows model->composing, which holds the draft. Command-N and beginNewChat() create a
// draft, Start files a chat from it and opens that chat, and Cancel drops it. The model changes at
// once, while the sheet comes or goes with the next frame.
TEST_F(MacWindowTest, TheNewChatSheetComesAndGoesWithTheDraftAndFilesOneChat)
{
    model->library.mutate([&](TarvikMacLibrary& library) { library.folders = {folder("Work"), folder("Home")}; });
    const auto host = window();
    host->press("n", {.command = true});
    ASSERT_TRUE(model->composing.peek());
    EXPECT_EQ(model->composing.peek()->folderID, model->library.peek().folders[0].id)
        << "Command-N preselects the first folder";
    host->frame();
    ASSERT_TRUE(host->contains(views::text("RUNS ON")));
    // The name field takes the keyboard as the sheet appears.
    host->type("Plans");
    host->find(views::text("Start")).tap();
    EXPECT_FALSE(model->composing.peek());
    host->frame();
    EXPECT_FALSE(host->contains(views::text("RUNS ON")));
    ASSERT_EQ(model->library.peek().folders[0].chats.size(), 1u);
    EXPECT_EQ(model->library.peek().folders[0].chats[0].title, "Plans");
    EXPECT_EQ(model->openChatID.peek(), model->library.peek().folders[0].chats[0].id);

    model->beginNewChat(model->library.peek().folders[1].id);
    host->frame();
    host->find(views::text("Cancel")).tap();
    EXPECT_FALSE(model->composing.peek());
}

// Writes two images for each look, one of the chat and one of the console, for a person to judge.
// The only thing it asserts is that three texts are really drawn in the chat view.
TEST_F(MacWindowTest, RendersForALook)
{
    TarvikMacChat talk = chat("Ship the site", TarvikRunLocation::server("ada@build.example.org"), "/src/site");
    talk.turns = {turn(talk.id, TarvikLinkTurn::Author::person, "Is the build green?"),
                  turn(talk.id, TarvikLinkTurn::Author::tarvik, "Yes: 42 tests passed, nothing skipped.")};
    model->library.mutate([&](TarvikMacLibrary& library) {
        library.folders = {folder("Work", {talk, chat("Notes")}), folder("Home", {}, false)};
        library.settings.displayName = "Ada Lovelace";
        library.settings.handle = "ada";
    });
    model->open(talk.id);
    // Set by hand so that the pane strip is in the pictures without a folder having to exist at
    // this path.
    model->projectPath = std::string("/src/site");
    model->link = TarvikLinkState::waiting("ABCD-EFGH");
    struct Look {
        const char* name;
        TarvikMacTheme theme;
        const char* family;
    };
    for (const Look& look : {Look{"light", TarvikMacTheme(TarvikMacTheme::Case::light), ""},
                             Look{"dark", TarvikMacTheme(TarvikMacTheme::Case::dark), ""},
                             Look{"dark-serif", TarvikMacTheme(TarvikMacTheme::Case::dark), "DejaVu Serif"}}) {
        model->library.mutate([&](TarvikMacLibrary& library) {
            library.settings.theme = look.theme;
            library.settings.font.family = look.family;
        });
        const auto host = window();
        tarvik::testing::writeRender(*host, std::string("classic-window-") + look.name);
        tarvik::testing::expectTextsDrawn(*host, {"Is the build green?", "YOUR PHONE", "ABCD-EFGH"});
        model->pane = Pane::console;
        host->frame();
        tarvik::testing::writeRender(*host, std::string("classic-console-") + look.name);
        // Goes back to chat for the next look, whose new window has to draw the chat's text before
        // it turns to the console.
        model->pane = Pane::chat;
    }
}

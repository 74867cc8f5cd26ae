/*
 * Drives the one desktop companion through the model's petEnabled switch and checks what the two
 * pass to each other. Switching on shows the panel, hands over the team and the model name, and
 * connects the callbacks through which the companion's choices and questions come back to the
 * model. While it is on, its pose also follows the console's commands. The companion is shared by
 * the whole process, so each test must leave it hidden and no longer tied to a model that is about
 * to go away.
 */
#include "ModelTesting.hpp"

#include "Support/TempFolder.hpp"
#include "TarvikMacApp/OrbPet/OrbPetWindow.hpp"

#include <QCoreApplication>

// The central model with the one desktop companion, switched off again after each test.
class PetSwitchTest : public MacModelTest {
protected:
    void SetUp() override
    {
        model = makeModel();
        model->library.mutate([](TarvikMacLibrary& library) {
            // Two agents, so that a team filled in by the switch can be told from one a test has
            // cleared.
            library.settings.hiredAgents = {"luna", "forge"};
            library.settings.modelName = "";
        });
    }
    void TearDown() override
    {
        // Switched off while the model still exists, then hidden once it is gone; the last step
        // lets Qt deliver the events that hiding left behind before the next test uses the same
        // window.
        model->petEnabled = false;
        model.reset();
        companion().hide();
        QCoreApplication::processEvents();
        MacModelTest::TearDown();
    }

    static TarvikOrbPetWindow& companion() { return TarvikOrbPetWindow::shared(); }
    // What the tray item's "Desktop companion" does.
    void flip() { model->petEnabled = !model->petEnabled.peek(); }

    std::unique_ptr<TarvikMacModel> model;
};

TEST_F(PetSwitchTest, TheSwitchShowsAndHidesTheCompanionOnlyOnARealChange)
{
    flip();
    ASSERT_TRUE(companion().panel());
    EXPECT_EQ(companion().team, model->hiredTeam());
    EXPECT_EQ(companion().modelName, "Claude Haiku 4.5") << "an empty model name resolves to the default";

    // The panel's address and the emptied team serve as marks: a second wiring would replace the
    // panel or fill the team again.
    const auto* shown = companion().panel();
    companion().team.clear();
    model->petEnabled = true;
    EXPECT_EQ(companion().panel(), shown);
    EXPECT_TRUE(companion().team.empty()) << "assigning true while on wires nothing again";

    flip();
    EXPECT_FALSE(companion().panel());
    flip();
    EXPECT_TRUE(companion().panel());
    EXPECT_EQ(companion().team, model->hiredTeam());
}

TEST_F(PetSwitchTest, APickedModelIsKeptInTheSettings)
{
    // Set before switching on, because that is when the companion is given its model name.
    model->library.mutate([](TarvikMacLibrary& library) { library.settings.modelName = "Claude Opus 5"; });
    model->petEnabled = true;
    EXPECT_EQ(companion().modelName, "Claude Opus 5");
    // Calls what the switch connected, just as a choice in the companion's window would.
    companion().onModel("Claude Sonnet 4.6");
    EXPECT_EQ(model->library.peek().settings.modelName, "Claude Sonnet 4.6");
}

// Exactly forty characters stay whole; with one more, the first forty are kept and an ellipsis
// shows that something was cut. The turn itself holds the full question in both cases.
TEST_F(PetSwitchTest, AQuestionOpensTheAgentsChatTitledByItsFirstFortyCharacters)
{
    const std::string forty = "Why does the build fail on the second ru";
    ASSERT_EQ(forty.size(), 40u);
    const struct {
        std::string asked;
        std::string title;
    } cases[] = {
        {forty, forty},
        {forty + "n", forty + "…"},
    };
    model->petEnabled = true;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.asked);
        companion().onAsk("luna", entry.asked);
        const auto chat = model->openChat();
        ASSERT_TRUE(chat);
        EXPECT_EQ(chat->model, "luna");
        EXPECT_EQ(chat->title, entry.title);
        ASSERT_EQ(chat->turns.size(), 1u);
        EXPECT_EQ(chat->turns[0].author, TarvikLinkTurn::Author::person);
        EXPECT_EQ(chat->turns[0].text, entry.asked);
        ASSERT_TRUE(model->live.peek()) << "the reply loop took the question up";
        EXPECT_EQ(model->live.peek()->agent, "luna");
        // Ends the reply that the question started, so the next round's check on `live` sees its
        // own reply and not this one.
        model->stop();
    }
    EXPECT_EQ(model->chats("luna").size(), 2u) << "each question starts a chat of its own";
}

TEST_F(PetSwitchTest, ThePoseFollowsTheConsoleWhileTheCompanionIsOn)
{
    // The console runs commands only with a folder open, and an empty one is enough here.
    const tarvik::testing::TempFolder folder;
    model->open(folder.path());
    const auto settle = [&] {
        // At most 600 waits of 100 ms, one minute in all, so a command that hangs cannot hang the
        // test.
        for (int round = 0; round < 600 && model->running.peek(); ++round)
            queue.waitAndDrain(std::chrono::milliseconds(100));
    };
    const auto runToTheEnd = [&](TarvikCommand command) {
        model->run(std::move(command));
        settle();
    };
    const auto shell = [](const std::string& script) {
        return TarvikCommand::raw("sh", {"-c", script}, "sh", TarvikCommandApproval::human({}));
    };

    // Gives the companion a known pose, so that any interference from the console while it is
    // switched off would show.
    companion().set(TarvikOrbState::idle);
    runToTheEnd(shell("exit 0"));
    EXPECT_EQ(companion().state(), TarvikOrbState::idle) << "the console leaves a switched-off companion alone";

    model->petEnabled = true;
    model->run(shell("exit 3"));
    // Checked before the queue is pumped: the working pose is set by the call to run itself. The
    // exit code 3 turns it into dizzy only once the end of the command has been handled.
    EXPECT_EQ(companion().state(), TarvikOrbState::work);
    settle();
    EXPECT_EQ(companion().state(), TarvikOrbState::dizzy);
    runToTheEnd(shell("exit 0"));
    EXPECT_EQ(companion().state(), TarvikOrbState::sleep) << "nothing runs and no chat turn is live";
    runToTheEnd(TarvikCommand::raw("tarvik-no-such-program", {}, "missing", TarvikCommandApproval::human({})));
    EXPECT_EQ(companion().state(), TarvikOrbState::sleep) << "a command that never started does not leave it at work";
}

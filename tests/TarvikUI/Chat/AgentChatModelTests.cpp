/*
 * Drives the chat model with no screen, holding every outside party still so that each step can be
 * checked. Calls the model makes on its owner land in two deques, replies and builds, and the test
 * answers them later through the stored callbacks. Sending only queues work, so the usual order is
 * draft, send, drain the queue, then answer. Time comes from manual clocks, and desktop notices go
 * to a recorder that is installed for the whole process during each test.
 */
#include "TarvikUI/Chat/AgentChatModel.hpp"

#include "Support/TarvikHome.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/DesktopNotifier.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace agent_chat_model_test {

using tarvik::views::Point;
using Action = TarvikFileRequest::Action;

// What the chat would have shown on the desktop.
struct RecordingChatNotifier final : tarvik::views::DesktopNotifier {
    // Counts the calls to prepare, which the tests expect on a send that goes through and not on a
    // refused one.
    int prepared = 0;
    std::vector<tarvik::views::DesktopNotification> posted;
    void prepare() override { ++prepared; }
    void post(tarvik::views::DesktopNotification notification) override { posted.push_back(std::move(notification)); }
};

// One call the model made on its owner, answered by the test when it likes.
struct ChatOwnerCall {
    // Serves both kinds of call: for a reply, text is the message and cursor stays empty; for a
    // build, text is the request and member is null. A test must therefore call cursor only on
    // entries from builds.
    std::string text;
    std::optional<std::string> member;
    TarvikAgentChatModel::CursorCallback cursor;
    TarvikAgentChatModel::Done done;
};

TarvikAgentLook chatLook(std::string id, std::string name)
{
    // The stroke colour is set because a build's cursor takes its tint from it, which the build
    // test compares.
    TarvikAgentLook look;
    look.id = std::move(id);
    look.name = std::move(name);
    look.colors.stroke = tarvik::views::Color{0.2, 0.4, 0.6, 1};
    return look;
}

TarvikChatPeer agentChatPeer()
{
    // The peer and its look share the id "forge", which is what the owner later receives as the
    // member to answer.
    return {"forge", "Forge", "forge", TarvikChatPeer::Agent{chatLook("forge", "Forge")}};
}

TarvikChatPeer teamChatPeer()
{
    // A team peer carries only the number 3, not who the members are. Until a test sets teamLooks,
    // the model has no member to ask by name.
    return {"team:T1", "Launch", "launch", TarvikChatPeer::Team{3}};
}

// Home has the button "Add"; a second version of the app adds "Clear".
TarvikAppDocument chatAppDocument(bool second = false)
{
    // Both buttons lead back to the only screen, so either version of the app can be walked
    // without a missing destination.
    TarvikAppDocument document{.name = "ChatWalk"};
    std::vector<TarvikElement> children{
        TarvikElement::Button{"Add", TarvikAction::navigate("home"), TarvikElement::ButtonStyle::primary}};
    if (second)
        children.push_back(
            TarvikElement::Button{"Clear", TarvikAction::navigate("home"), TarvikElement::ButtonStyle::plain});
    document.screens.emplace_back("home", "Home", TarvikElement::Column{0, children});
    return document;
}

TarvikFileRequest chatRequest(Action action, bool inside, std::string path = "Sources/App.swift")
{
    // Each call makes a new id, so two requests with the same action and path still count as two.
    // To ask the same thing again, a test must reuse the returned object.
    return {tarvik::Uuid::random(), action, std::move(path), inside, "because"};
}

} // namespace agent_chat_model_test

using namespace agent_chat_model_test;

class AgentChatModelTest : public ::testing::Test {
protected:
    // The shared notifier is one for the process, so it is set before each test and cleared after
    // it. Without the clearing, a later test could still post into this fixture's recorder.
    void SetUp() override { tarvik::views::DesktopNotifier::setShared(notifier); }
    void TearDown() override { tarvik::views::DesktopNotifier::setShared(nullptr); }

    // Builds a model whose owner is this fixture. The callbacks capture the fixture and the model
    // gets pointers to its queue and clock, so a model must not outlive the test that opened it.
    // Several models opened in one test share the same deques, which is why some tests clear them
    // in between.
    std::shared_ptr<TarvikAgentChatModel> open(TarvikChatPeer peer, std::vector<TarvikChatMessage> messages = {})
    {
        auto model = TarvikAgentChatModel::create(
            std::move(peer), std::move(messages),
            [this](std::string text, std::optional<std::string> member, std::stop_token, auto done) {
                // Keeps the callback without calling it, so the model stays at work until the test
                // answers.
                replies.push_back({std::move(text), std::move(member), {}, std::move(done)});
            },
            [this](std::string request, auto cursor, std::stop_token, auto done) {
                builds.push_back({std::move(request), std::nullopt, std::move(cursor), std::move(done)});
            },
            {&queue, &clock});
        // Notes the length of the list at each change, so a test sees both how often the model
        // reported and how long the list then was.
        model->onChange = [this](const std::vector<TarvikChatMessage>& list) { changes.push_back(list.size()); };
        return model;
    }

    std::vector<std::string> texts(const TarvikAgentChatModel& model) const
    {
        std::vector<std::string> all;
        for (const auto& message : model.messages.peek())
            all.push_back(message.text);
        return all;
    }

    tarvik::testing::TarvikHome home;
    // The order of these members matters: the queue is constructed from monotonic, and members are
    // initialised in the order they are declared.
    tarvik::ManualMonotonicClock monotonic;
    tarvik::MainQueue queue{monotonic};
    tarvik::ManualClock clock{tarvik::Date{500}};
    std::shared_ptr<RecordingChatNotifier> notifier = std::make_shared<RecordingChatNotifier>();
    std::deque<ChatOwnerCall> replies;
    std::deque<ChatOwnerCall> builds;
    std::vector<std::size_t> changes;
};

TEST_F(AgentChatModelTest, SendingTakesTheTrimmedDraftAndPendingAttachmentsOnlyWhenNothingIsUnderWay)
{
    // The draft here is only white space, so it trims to nothing. It cannot be sent alone, yet
    // with a photo attached the same draft goes out as a message with empty text.
    auto model = open(agentChatPeer());
    model->draft = std::string(" \n\t ");
    EXPECT_FALSE(model->canSend());
    model->send();
    EXPECT_TRUE(model->messages.peek().empty());
    EXPECT_EQ(notifier->prepared, 0);

    const TarvikChatAttachment photo{tarvik::Uuid::random(), "Photo", TarvikChatAttachment::Kind::image,
                                     tarvik::Bytes{1}};
    model->attach(photo);
    EXPECT_TRUE(model->canSend());
    model->send();
    ASSERT_EQ(model->messages.peek().size(), 1u);
    // This is a reference into the model's own list, so it is read only before the next message is
    // added.
    const auto& sent = model->messages.peek().front();
    EXPECT_TRUE(sent.isPerson());
    EXPECT_EQ(sent.text, "");
    EXPECT_EQ(sent.attachments, std::vector{photo});
    EXPECT_EQ(sent.at, clock.now());
    EXPECT_TRUE(model->pending.peek().empty());
    EXPECT_EQ(model->draft.peek(), "");
    EXPECT_TRUE(model->isWorking.peek());
    EXPECT_EQ(notifier->prepared, 1);
    EXPECT_EQ(changes, std::vector<std::size_t>{1});

    // Nothing is asked until the queued work runs; meanwhile another send keeps what it had.
    EXPECT_TRUE(replies.empty());
    model->draft = std::string("And another thing");
    model->attach(photo);
    EXPECT_FALSE(model->canSend());
    model->send();
    EXPECT_EQ(model->messages.peek().size(), 1u);
    EXPECT_EQ(model->draft.peek(), "And another thing");
    EXPECT_EQ(model->pending.peek().size(), 1u);

    // The send above put its work on the queue. Only the first message is asked about, because the
    // second send was refused and left no work behind.
    queue.drain();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies.front().text, "");
    EXPECT_EQ(replies.front().member, "forge");
    // The answer is handled inside this call, so the message, the end of the work and the notice
    // can be checked with no further drain.
    replies.front().done("Nice photo.");
    EXPECT_EQ(texts(*model), (std::vector<std::string>{"", "Nice photo."}));
    EXPECT_EQ(model->messages.peek().back().author,
              (TarvikChatMessage::Author{TarvikChatMessage::Agent{"forge", "Forge"}}));
    EXPECT_FALSE(model->isWorking.peek());
    ASSERT_EQ(notifier->posted.size(), 1u);
    EXPECT_EQ(notifier->posted.front().summary, "Forge");
    EXPECT_EQ(notifier->posted.front().body, "Nice photo.");

    // An offline peer cannot be written to.
    TarvikChatPeer away = agentChatPeer();
    // Presence alone stops the send here: the draft has text and nothing is under way in this new
    // model.
    away.presence = TarvikPresence::offline;
    auto offline = open(away);
    offline->draft = std::string("Hello?");
    EXPECT_FALSE(offline->canSend());
}

TEST_F(AgentChatModelTest, ABuildRequestShowsTheCursorWhileItWorksAndAnswersWithAPreview)
{
    // A set platform outranks the words: ios gives a phone although the request speaks of a Mac.
    // Only when no platform is set do the words choose, and then the same sentence gives a
    // desktop.
    const struct {
        std::string name;
        std::optional<TarvikPlatform> platform;
        std::string request;
        TarvikPreviewDevice device;
    } cases[] = {
        {"web platform", TarvikPlatform::web, "Make me a habit tracker", TarvikPreviewDevice::desktop},
        {"ios platform over desktop words", TarvikPlatform::ios, "Build a dashboard for my Mac",
         TarvikPreviewDevice::phone},
        {"words choose", std::nullopt, "Build a dashboard for my Mac", TarvikPreviewDevice::desktop},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // All rounds add to the same deque, so it is emptied first for the count of one below to
        // mean this round's build.
        builds.clear();
        auto model = open(agentChatPeer());
        model->platform = entry.platform;
        model->draft = entry.request;
        model->send();
        queue.drain();
        ASSERT_EQ(builds.size(), 1u);
        // The wording of the draft sends it to the build callback and not to the reply one.
        EXPECT_TRUE(replies.empty());
        EXPECT_EQ(builds.front().text, entry.request);
        ASSERT_EQ(model->cursors.peek().size(), 1u);
        // The cursor is there before the owner has reported a position, starting at (0.5, 0.4).
        // The callback then moves it to (0.1, 0.9) at once, with no drain.
        EXPECT_EQ(model->cursors.peek().front().position, (Point{0.5, 0.4}));
        EXPECT_EQ(model->cursors.peek().front().tint, (tarvik::views::Color{0.2, 0.4, 0.6, 1}));
        builds.front().cursor({0.1, 0.9});
        EXPECT_EQ(model->cursors.peek().front().position, (Point{0.1, 0.9}));

        builds.front().done("Here is your app.");
        EXPECT_TRUE(model->cursors.peek().empty());
        EXPECT_FALSE(model->isWorking.peek());
        EXPECT_EQ(model->messages.peek().back().preview, entry.device);
        EXPECT_EQ(model->shared().size(), 1u);
    }

    // A closing text that is empty leaves no message and no preview, and still ends the work.
    builds.clear();
    // The three builds above each posted a notice, so the list is emptied before counting this
    // one.
    notifier->posted.clear();
    auto model = open(agentChatPeer());
    model->draft = std::string("create a list");
    model->send();
    queue.drain();
    builds.front().done("");
    EXPECT_EQ(model->messages.peek().size(), 1u);
    EXPECT_TRUE(model->cursors.peek().empty());
    EXPECT_FALSE(model->isWorking.peek());
    // The notice marks the end of the work, so it is posted even when there is no text to put in
    // it.
    ASSERT_EQ(notifier->posted.size(), 1u);
    EXPECT_EQ(notifier->posted.front().body, "");
}

TEST_F(AgentChatModelTest, ATeamAnswersMemberByMemberAndATeamWithoutLooksAnswersAsItself)
{
    auto model = open(teamChatPeer());
    // The order of the looks is the order in which the members are asked.
    model->teamLooks = std::vector{chatLook("atlas", "Atlas"), chatLook("iris", "Iris"), chatLook("nova", "Nova")};
    model->draft = std::string("What do you think?");
    model->send();
    queue.drain();
    // The empty answer from the middle member adds no message but must still pass the turn on, or
    // the third member would never be asked.
    const std::pair<std::string, std::string> answers[] = {{"atlas", "Ship it."}, {"iris", ""}, {"nova", "Test it."}};
    for (const auto& [member, answer] : answers) {
        ASSERT_EQ(replies.size(), 1u) << "members are asked one after another";
        EXPECT_EQ(replies.front().member, member);
        EXPECT_EQ(replies.front().text, "What do you think?");
        // The call is taken out of the deque before it is answered, because answering makes the
        // model ask the next member straight away. The next round then finds exactly one entry,
        // the new one.
        auto call = std::move(replies.front());
        replies.pop_front();
        EXPECT_TRUE(notifier->posted.empty());
        call.done(answer);
    }
    EXPECT_TRUE(replies.empty());
    // Three messages: the person's, then those of Atlas and Nova. Iris gave no text and so has
    // none.
    ASSERT_EQ(model->messages.peek().size(), 3u);
    EXPECT_EQ(model->messages.peek()[1].author,
              (TarvikChatMessage::Author{TarvikChatMessage::Agent{"atlas", "Atlas"}}));
    EXPECT_EQ(model->messages.peek()[2].author, (TarvikChatMessage::Author{TarvikChatMessage::Agent{"nova", "Nova"}}));
    EXPECT_FALSE(model->isWorking.peek());
    // One notice covers the whole round. It carries the team's name and an empty body, where a
    // single agent's notice carries its answer.
    ASSERT_EQ(notifier->posted.size(), 1u);
    EXPECT_EQ(notifier->posted.front().summary, "Launch");
    EXPECT_EQ(notifier->posted.front().body, "");

    // With no looks set, the team is asked once under its own peer id, and the answer is signed
    // with that id and the team's name.
    auto bare = open(teamChatPeer());
    bare->draft = std::string("Hi team");
    bare->send();
    queue.drain();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies.front().member, "team:T1");
    replies.front().done("Hello from the team.");
    EXPECT_EQ(bare->messages.peek().back().author,
              (TarvikChatMessage::Author{TarvikChatMessage::Agent{"team:T1", "Launch"}}));
}

TEST_F(AgentChatModelTest, AModelDroppedBeforeItsWorkRunsOrAnswersDoesNothingMore)
{
    auto model = open(agentChatPeer());
    model->draft = std::string("Hello");
    model->send();
    // The only handle is dropped while the work is still queued. Draining then must not reach the
    // owner.
    model.reset();
    queue.drain();
    EXPECT_TRUE(replies.empty());

    model = open(agentChatPeer());
    model->draft = std::string("Hello");
    model->send();
    queue.drain();
    ASSERT_EQ(replies.size(), 1u);
    // Here the owner already holds the callback when the model goes. Calling it must be harmless,
    // and no notice may be posted for a chat that is gone.
    model.reset();
    replies.front().done("Too late");
    EXPECT_TRUE(notifier->posted.empty());
}

TEST_F(AgentChatModelTest, FileRequestsWaitOnceAndOnlyCreatesAndEditsInsideAreAllowedForGood)
{
    auto model = open(agentChatPeer());
    // The tests set the mode to ask so that the outcome does not depend on the policy a new model
    // starts with.
    model->permissions.mutate([](auto& policy) { policy.mode = TarvikPermissionMode::ask; });
    const auto edit = chatRequest(Action::edit, true);
    EXPECT_FALSE(model->mayTouch(edit));
    EXPECT_FALSE(model->mayTouch(edit));
    EXPECT_EQ(model->pendingPermissions.peek().size(), 1u) << "asked again, the request still waits as one card";
    // A read goes through without a card even outside the project, so the count stays at one.
    EXPECT_TRUE(model->mayTouch(chatRequest(Action::read, false)));
    EXPECT_TRUE(model->pendingPermissions.peek().size() == 1u);

    // Always leaves a standing permission only for the create inside the project. For a command,
    // an edit outside and a delete it works like a single yes, so the next such request asks
    // again.
    const struct {
        std::string name;
        TarvikFileRequest request;
        TarvikPermissionAnswer answer;
        bool laterAllowed;
    } cases[] = {
        {"once", chatRequest(Action::create, true), TarvikPermissionAnswer::allowOnce, false},
        {"deny", chatRequest(Action::create, true), TarvikPermissionAnswer::deny, false},
        {"always on a create inside", chatRequest(Action::create, true), TarvikPermissionAnswer::allowAlways, true},
        {"always on a command", chatRequest(Action::run, true, "make test"), TarvikPermissionAnswer::allowAlways,
         false},
        {"always outside", chatRequest(Action::edit, false, "../notes.txt"), TarvikPermissionAnswer::allowAlways,
         false},
        {"always on a delete", chatRequest(Action::delete_, true), TarvikPermissionAnswer::allowAlways, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each row gets its own model, so a permission left by one row cannot let the next one
        // through.
        auto fresh = open(agentChatPeer());
        fresh->permissions.mutate([](auto& policy) { policy.mode = TarvikPermissionMode::ask; });
        EXPECT_FALSE(fresh->mayTouch(entry.request));
        fresh->answer(entry.request, entry.answer);
        EXPECT_TRUE(fresh->pendingPermissions.peek().empty());
        // The later request keeps the action and the inside flag but has a new id and path. If it
        // passes, it does so by the standing permission and not because it is the same request.
        auto later = entry.request;
        later.id = tarvik::Uuid::random();
        later.path = "Sources/Other.swift";
        EXPECT_EQ(fresh->mayTouch(later), entry.laterAllowed);
        EXPECT_EQ(fresh->permissions.peek().standing().empty(), !entry.laterAllowed);
    }
}

TEST_F(AgentChatModelTest, WalkingPlaysThePlanStopsOnASecondTapAndSaysWhenThereIsNothingToDo)
{
    auto model = open(agentChatPeer());
    std::deque<std::pair<TarvikDriveSurface, TarvikAgentChatModel::Done>> plans;
    // Keeps each request for a plan together with its callback, so the test decides when a plan
    // arrives and what it says.
    model->planWalk = [&plans](TarvikDriveSurface surface, std::stop_token, auto done) {
        plans.emplace_back(std::move(surface), std::move(done));
    };
    model->walk([](const std::string&) {});
    EXPECT_FALSE(model->store.peek()) << "no app yet: nothing to walk";

    // With a document in place, walk itself makes the store and the drive, so prepareDrive need
    // not be called first.
    model->document = chatAppDocument();
    model->walk([](const std::string&) {});
    ASSERT_TRUE(model->store.peek());
    const auto drive = model->drive.peek();
    ASSERT_TRUE(drive);
    // The plan is asked for from the queue, and the surface passed along lists the buttons the app
    // has.
    queue.drain();
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans.front().first.buttons, std::vector<std::string>{"Add"});
    plans.front().second(R"([{"do": "tap", "what": "Add", "say": "Adding one"}])");
    EXPECT_TRUE(drive->isRunning.peek());

    model->walk([](const std::string&) {});
    EXPECT_FALSE(drive->isRunning.peek()) << "walking during a walk ends it";
    EXPECT_EQ(plans.size(), 1u);

    // The stopped walk is not resumed: walking again asks for a new plan, the second in the list.
    model->walk([](const std::string&) {});
    queue.drain();
    ASSERT_EQ(plans.size(), 2u);
    // An answer that holds no steps ends in a chat message that says so. It is the only message,
    // since the walk that played left none.
    plans.back().second("I would rather not.");
    EXPECT_EQ(texts(*model), std::vector<std::string>{TarvikL10n::s("chat.walk.nothing")});
    // Guards the check above, which would also pass if the lookup handed back the key itself on
    // both sides.
    EXPECT_NE(TarvikL10n::s("chat.walk.nothing"), "chat.walk.nothing");
    EXPECT_FALSE(model->messages.peek().front().preview);
}

TEST_F(AgentChatModelTest, ASecondBuildReplacesTheRunningAppAndStopsAWalkThroughTheOldOne)
{
    auto model = open(agentChatPeer());
    // The plan arrives as soon as it is asked for. It is long enough to be still running after one
    // drain, which the replacement below needs.
    model->planWalk = [](TarvikDriveSurface, std::stop_token, auto done) {
        done(R"([{"do": "tap", "what": "Add"}, {"do": "tap", "what": "Add"}])");
    };
    model->document = chatAppDocument();
    model->prepareDrive();
    // Both pointers are kept so that the end of the test can tell the same objects from new ones
    // holding equal content.
    const auto store = model->store.peek();
    const auto drive = model->drive.peek();
    model->walk([](const std::string&) {});
    queue.drain();
    ASSERT_TRUE(drive->isRunning.peek());
    // The walk's screens: the first is the root, another is pushed once however often it opens.
    for (const char* screen : {"details", "details", "more"})
        model->openScreen(screen);
    EXPECT_EQ(model->screens.peek(), (std::vector<std::string>{"details", "more"}));
    // The root is not pushed on the stack: opening it goes back by clearing what lies above. The
    // next line pushes a screen again so that the new document has something to clear.
    model->openScreen("home");
    EXPECT_TRUE(model->screens.peek().empty());
    model->openScreen("details");

    // Assigning the document does the whole replacement at once, with no drain: it fills the
    // existing store, clears the screens and stops the drive.
    model->document = chatAppDocument(true);
    EXPECT_TRUE(model->screens.peek().empty()) << "the new app starts on its first screen";
    EXPECT_EQ(model->store.peek(), store) << "the same running app, so every preview follows";
    EXPECT_EQ(model->drive.peek(), drive);
    EXPECT_EQ(store->document.peek(), chatAppDocument(true));
    EXPECT_FALSE(drive->isRunning.peek());
}

TEST_F(AgentChatModelTest, CompanionsFollowTheAgentsOwnCursor)
{
    auto model = open(agentChatPeer());
    model->draft = std::string("make a game");
    model->send();
    queue.drain();
    const tarvik::views::Color blue{0, 0, 1, 1};
    // The entry with the agent's own id is dropped, so the agent keeps its own name and build
    // position and stays first. Only "iris" is added after it.
    model->setCompanions({{"forge", "Impostor", {0.9, 0.9}, blue}, {"iris", "Iris", {0.2, 0.3}, blue}});
    ASSERT_EQ(model->cursors.peek().size(), 2u);
    EXPECT_EQ(model->cursors.peek()[0].name, "Forge");
    EXPECT_EQ(model->cursors.peek()[0].position, (Point{0.5, 0.4}));
    EXPECT_EQ(model->cursors.peek()[1].id, "iris");
    // An empty list removes the companions but not the agent's cursor, which belongs to the build
    // still under way.
    model->setCompanions({});
    EXPECT_EQ(model->cursors.peek().size(), 1u);
}

/*
 * Puts the chat screen over a real model in a test host, then finds views by their text or label,
 * taps them and reads the result from the host or the model. The model is the one shared state:
 * tests set its fields directly to reach a situation, and taps write back into it. A change in the
 * model shows once the host is given a frame or some time. The owner's callbacks never answer, so
 * what is on screen comes from the test itself.
 */
#include "TarvikUI/Chat/AgentChatScreen.hpp"

#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikViews/DesktopNotifier.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace agent_chat_screen_test {

using namespace tarvik::views;

// Installed for each test so that nothing a chat posts reaches a real desktop.
struct SilentChatNotifier final : DesktopNotifier {
    void prepare() override {}
    void post(DesktopNotification) override {}
};

// An 8 × 8 orange PNG.
tarvik::Bytes screenPicture()
{
    // The result is used without a check, so the text must stay valid Base64. Other tests rely on
    // it decoding to a picture that can be shown.
    return *tarvik::base64Decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAEUlEQVR4nGN4VmGDFTEMLQkAN6BmgaudJikAAAAASUVORK5CYII=");
}

TarvikAgentLook screenLook(std::string id, std::string name)
{
    // The id is needed twice, and the call below moves it away. The copy is made first because the
    // order in which arguments are evaluated is not fixed.
    const std::string handle = id;
    return TarvikAgentPalette::custom(std::move(id), std::move(name), handle, "engineering");
}

TarvikChatPeer screenAgent(TarvikPresence presence = TarvikPresence::online)
{
    return {"forge", "Forge", "forge", TarvikChatPeer::Agent{screenLook("forge", "Forge")}, presence};
}

TarvikChatMessage screenMessage(std::string text, std::optional<TarvikChatMessage::Agent> from = std::nullopt,
                                std::vector<TarvikChatAttachment> attachments = {},
                                std::optional<TarvikPreviewDevice> preview = std::nullopt)
{
    // A message is from the person unless an agent is given. The parameters take attachments
    // before the preview, while the message itself has them the other way round.
    TarvikChatMessage message{
        tarvik::Uuid::random(), TarvikChatMessage::Person{}, std::move(text), tarvik::Date{1000}, preview,
        std::move(attachments)};
    if (from)
        message.author = *from;
    return message;
}

} // namespace agent_chat_screen_test

using namespace agent_chat_screen_test;

class AgentChatScreenTest : public ::testing::Test {
protected:
    void SetUp() override { DesktopNotifier::setShared(std::make_shared<SilentChatNotifier>()); }
    void TearDown() override { DesktopNotifier::setShared(nullptr); }

    // The owner here only notes the text and drops the callback, and builds are ignored. A message
    // sent from the screen therefore stays unanswered.
    std::shared_ptr<TarvikAgentChatModel> open(TarvikChatPeer peer, std::vector<TarvikChatMessage> messages = {})
    {
        return TarvikAgentChatModel::create(
            std::move(peer), std::move(messages),
            [this](std::string text, std::optional<std::string>, std::stop_token, auto) { asked.push_back(text); },
            [](std::string, auto, std::stop_token, auto) {}, {&queue, &clock});
    }

    // The screen over `model`, written out for looking at when TARVIK_SHOTS names a folder.
    void look(const std::shared_ptr<TarvikAgentChatModel>& model, const std::string& name,
              const std::function<void(TestHost&)>& check)
    {
        // The check runs twice on the same model, once in each colour scheme and each time in a
        // new host. Whatever it does to the model in the light round is still there in the dark
        // one, so a check must bear being repeated.
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(name + (scheme == ColorScheme::dark ? " dark" : " light"));
            TestHost host(View(TarvikAgentChatScreen{model, [] {}}), {390, 844},
                          EnvironmentValues().with<ColorSchemeKey>(scheme));
            // What comes on screen makes the running app, which then fades in.
            host.advance(1);
            // Without the variable no picture is written. With it, the round for "online" in light
            // gives agent-chat-online-light.png in that folder.
            if (const char* folder = std::getenv("TARVIK_SHOTS"))
                host.writePng(std::string(folder) + "/agent-chat-" + name + "-" +
                                  (scheme == ColorScheme::dark ? "dark" : "light") + ".png",
                              2);
            // This comes after the picture is written, so a failing check still leaves one to look
            // at.
            check(host);
        }
    }

    tarvik::testing::TarvikHome home;
    // Declared ahead of the queue, which is constructed from it.
    tarvik::ManualMonotonicClock monotonic;
    tarvik::MainQueue queue{monotonic};
    tarvik::ManualClock clock{tarvik::Date{5000}};
    std::vector<std::string> asked;
};

TEST_F(AgentChatScreenTest, HeaderPresenceAndComposerFollowThePeerAndTheWork)
{
    // The line holds the key of the text expected in the header. The busy line comes from the work
    // flag, since that row's presence is still online.
    const struct {
        std::string name;
        TarvikPresence presence;
        bool working;
        std::string line;
        bool canWrite;
    } cases[] = {
        {"online", TarvikPresence::online, false, "chats.presence.online", true},
        {"working", TarvikPresence::online, true, "chats.presence.busy", true},
        {"offline", TarvikPresence::offline, false, "chat.presence.offline.reason", false},
    };
    for (const auto& entry : cases) {
        auto model = open(screenAgent(entry.presence), {screenMessage("What can you do?"),
                                                        screenMessage("I build apps and walk you through them.",
                                                                      TarvikChatMessage::Agent{"forge", "Forge"})});
        // The draft has text in every row, so an empty draft cannot be the reason for a disabled
        // send button.
        model->draft = std::string("Make me a habit tracker");
        model->isWorking = entry.working;
        look(model, entry.name, [&](TestHost& host) {
            EXPECT_TRUE(host.contains(text(TarvikL10n::s(entry.line))));
            EXPECT_FALSE(host.contains(label(TarvikL10n::s("chat.team.menu"))));
            // Sending needs a reachable peer and no work under way, so only the first row enables
            // it. Attaching stays open in all three, even when the peer is offline.
            EXPECT_EQ(host.find(label(TarvikL10n::s("composer.send.label"))).isEnabled(),
                      entry.canWrite && !entry.working);
            EXPECT_TRUE(host.find(label(TarvikL10n::s("composer.attach.label"))).isEnabled());
            // A person's message sits at the trailing side, an agent's at the leading one.
            EXPECT_GT(host.find(text("What can you do?")).frame().x,
                      host.find(textContaining("I build apps")).frame().x);
        });
    }
}

TEST_F(AgentChatScreenTest, ATeamChatNamesOnlyTheMembersItKnowsAndOffersItsPanel)
{
    // The count shown comes from the 3 in the peer, so it is right even before the summary and the
    // looks are known.
    const TarvikChatPeer peer{"team:T1", "Launch", "", TarvikChatPeer::Team{3}};
    auto model = open(peer, {screenMessage("Plan the launch"),
                             screenMessage("Research first.", TarvikChatMessage::Agent{"atlas", "Atlas"}),
                             screenMessage("Then the site.", TarvikChatMessage::Agent{"ghost", "Ghost"})});
    // Atlas is named as the author of a message, yet the name is not shown while the looks are
    // missing. The menu is absent too, as there is no summary yet.
    look(model, "team-no-summary", [](TestHost& host) {
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("chat.team.count", {3}))));
        EXPECT_FALSE(host.contains(label(TarvikL10n::s("chat.team.menu"))));
        EXPECT_FALSE(host.contains(text("Atlas")));
    });
    // With summary and looks in place the menu appears and Atlas is named. Ghost is in neither
    // list, so its message stays without a name.
    model->team = TarvikTeamSummary{"T1", "Launch", {"atlas", "iris", "nova"}, {}};
    model->teamLooks = std::vector{screenLook("atlas", "Atlas"), screenLook("iris", "Iris")};
    look(model, "team", [](TestHost& host) {
        EXPECT_TRUE(host.contains(label(TarvikL10n::s("chat.team.menu"))));
        EXPECT_TRUE(host.contains(text("Atlas")));
        EXPECT_FALSE(host.contains(text("Ghost")));
    });
}

TEST_F(AgentChatScreenTest, APictureThatDoesNotDecodeShowsAsAChipLikeAFile)
{
    // Three attachments, one for each outcome: a picture that decodes is drawn without its name,
    // while bytes that do not decode and a plain file show their name on a chip.
    auto model = open(
        screenAgent(),
        {screenMessage(
            "Here are the files", std::nullopt,
            {{tarvik::Uuid::random(), "Shown picture", TarvikChatAttachment::Kind::image, screenPicture()},
             {tarvik::Uuid::random(), "Broken picture", TarvikChatAttachment::Kind::image, tarvik::Bytes{1, 2, 3}},
             {tarvik::Uuid::random(), "notes.txt", TarvikChatAttachment::Kind::file, std::nullopt}})});
    // A picture still waiting in the composer does show its name, unlike the same picture once it
    // is in the thread.
    model->attach({tarvik::Uuid::random(), "Waiting photo", TarvikChatAttachment::Kind::image, screenPicture()});
    look(model, "attachments", [](TestHost& host) {
        EXPECT_FALSE(host.contains(text("Shown picture")));
        EXPECT_TRUE(host.contains(text("Broken picture")));
        EXPECT_TRUE(host.contains(text("notes.txt")));
        EXPECT_TRUE(host.contains(text("Waiting photo")));
    });
}

TEST_F(AgentChatScreenTest, APreviewWaitsForItsAppThenPlaysItWithTheWalkAndTheRefusedNames)
{
    auto model = open(screenAgent(), {screenMessage("Make me a habit tracker"),
                                      screenMessage("Here it is.", TarvikChatMessage::Agent{"forge", "Forge"}, {},
                                                    TarvikPreviewDevice::phone)});
    // A walk needs this callback, so it is set from the start. The missing walk button in the
    // first look is then due to the missing app alone.
    model->planWalk = [](TarvikDriveSurface, std::stop_token, TarvikAgentChatModel::Done) {};
    look(model, "preview-waiting", [](TestHost& host) {
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("preview.waiting"))));
        EXPECT_FALSE(host.contains(textContaining(TarvikL10n::s("chat.walk", {"Forge"}))));
    });

    // The message and its preview stay as they are: setting the document is enough to turn the
    // waiting preview into a live one.
    model->document = TarvikAppExample::habitTracker();
    model->cursors = std::vector<TarvikLiveCursor>{{"forge", "Forge", {0.5, 0.4}, Color{0.3, 0.2, 0.7, 1}}};
    look(model, "preview-live", [&](TestHost& host) {
        // Coming on screen made the running app.
        ASSERT_TRUE(model->store.peek());
        EXPECT_TRUE(host.contains(text("Add a habit")));
        // The app is drawn inside the small preview and not across the 390 of the screen, so its
        // text may take at most 220.
        EXPECT_LE(host.find(text("Add a habit")).frame().width, 220);
        // The check runs once in each scheme, so the button is found and tapped twice on the same
        // model.
        host.find(text(TarvikL10n::s("chat.walk", {"Forge"}))).tap();
    });
    ASSERT_TRUE(model->drive.peek());

    // The drive is put into its running state by hand, so no plan is needed. The refused names are
    // shown as one text joined by commas.
    model->drive.peek()->isRunning = true;
    model->drive.peek()->refused = std::vector<std::string>{"Share", "Delete all"};
    look(model, "preview-walking", [](TestHost& host) {
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("chat.walk.stop"))));
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("chat.walk.refused", {"Share, Delete all"}))));
    });
}

TEST_F(AgentChatScreenTest, AConversationNotYetBegunSaysWhereItBeginsUntilItsFirstMessage)
{
    // One agent and one team, since both kinds of chat must show the line with their own name in
    // it.
    for (const TarvikChatPeer& peer :
         {screenAgent(), TarvikChatPeer{"team:T1", "Launch", "", TarvikChatPeer::Team{3}}}) {
        auto model = open(peer);
        const std::string empty = TarvikL10n::s("chat.empty", {peer.name});
        look(model, "empty-" + peer.name, [&](TestHost& host) {
            ASSERT_TRUE(host.contains(text(empty)));
            // Between the header and the composer, in the middle of the thread.
            const Rect line = host.find(text(empty)).frame();
            // Half of the 390 width is 195. The gaps of 100 above and below show that the line
            // stands in the open thread and not against the header or the composer.
            EXPECT_NEAR(line.midX(), 195, 1);
            EXPECT_GT(line.y, host.find(text(peer.name)).frame().maxY() + 100);
            EXPECT_LT(line.maxY(), host.find(kind("TextField")).frame().y - 100);
        });
        // One message is enough to remove the line. A new host is made, so this checks the screen
        // as it opens and not a change while it is shown.
        model->messages.mutate([](auto& list) { list.push_back(screenMessage("Hello")); });
        TestHost host(View(TarvikAgentChatScreen{model, [] {}}), {390, 844});
        EXPECT_TRUE(host.contains(text("Hello")));
        EXPECT_FALSE(host.contains(text(empty)));
    }
}

TEST_F(AgentChatScreenTest, CardsFollowTheThreadAndAnsweringOneRemovesIt)
{
    auto model = open(screenAgent(), {screenMessage("Add streaks")});
    model->permissions.mutate([](TarvikPermissionPolicy& policy) { policy.mode = TarvikPermissionMode::ask; });
    using Action = TarvikFileRequest::Action;
    // The requests are made for the cards they leave behind, so the answers are ignored. Of the
    // three only the first, an edit inside the project, can be allowed for good.
    for (const auto& request : std::vector<TarvikFileRequest>{
             {tarvik::Uuid::random(), Action::edit, "Sources/App.swift", true, "Add the counter"},
             {tarvik::Uuid::random(), Action::run, "make test", true, "Check it"},
             {tarvik::Uuid::random(), Action::delete_, "../notes.txt", false, "Clean up"}})
        model->mayTouch(request);
    look(model, "cards", [](TestHost& host) {
        // A greater y is lower on the screen, so the card comes after the last message.
        EXPECT_GT(host.find(text("Sources/App.swift")).frame().y, host.find(text("Add streaks")).frame().y);
        EXPECT_EQ(host.findAll(text(TarvikL10n::s("permission.always"))).size(), 1u);
    });
    // Views scrolled out of sight are not found, so this host is 1600 high to have room for all
    // three cards at once.
    TestHost host(View(TarvikAgentChatScreen{model, [] {}}), {390, 1600});
    // The run and the delete cards offer only Deny and Allow; Always stands on the edit alone.
    EXPECT_EQ(host.findAll(text(TarvikL10n::s("permission.deny"))).size(), 3u);
    EXPECT_EQ(host.findAll(text(TarvikL10n::s("permission.allow"))).size(), 3u);

    // Always on the edit removes its card, and the chat's policy lets later edits in the project
    // through without a card, while a command and an edit outside still ask.
    host.find(text(TarvikL10n::s("permission.always"))).tap();
    // The tap changes the model at once, but the screen shows it only after a new frame.
    host.frame();
    EXPECT_FALSE(host.contains(text("Sources/App.swift")));
    EXPECT_TRUE(model->mayTouch({tarvik::Uuid::random(), Action::edit, "Sources/Other.swift", true, "More"}));
    EXPECT_FALSE(model->mayTouch({tarvik::Uuid::random(), Action::run, "make lint", true, "Lint"}));
    EXPECT_FALSE(model->mayTouch({tarvik::Uuid::random(), Action::edit, "../outside.swift", false, "Outside"}));
    host.frame();
    EXPECT_FALSE(host.contains(text("Sources/Other.swift")));
    EXPECT_TRUE(host.contains(text("make lint")));
    // Three cards, less the edit just answered, plus the new command and the edit outside make
    // four. The edit that was let through added none.
    EXPECT_EQ(model->pendingPermissions.peek().size(), 4u);

    // Cards stand in the order they were asked. With the edit gone, the first Deny belongs to
    // "make test", and three cards remain.
    host.findAll(text(TarvikL10n::s("permission.deny"))).front().tap();
    host.frame();
    EXPECT_FALSE(host.contains(text("make test")));
    EXPECT_EQ(model->pendingPermissions.peek().size(), 3u);
}

TEST_F(AgentChatScreenTest, TheThreadScrollsToTheNewestMessageOnlyWhenTheCountChanges)
{
    std::vector<TarvikChatMessage> messages;
    // Forty messages do not fit in the height of 844, so the first and the last cannot both be on
    // screen. Which of them is found tells where the thread stands.
    for (int index = 0; index < 40; ++index)
        messages.push_back(screenMessage("Message " + std::to_string(index)));
    auto model = open(screenAgent(), messages);
    TestHost host(View(TarvikAgentChatScreen{model, [] {}}), {390, 844});
    // A long chat opens at its top.
    EXPECT_TRUE(host.contains(text("Message 0")));
    EXPECT_FALSE(host.contains(text("Message 39")));

    // A card also makes the thread longer, but the number of messages stays the same, so the
    // thread must not move under the reader.
    model->pendingPermissions = std::vector<TarvikFileRequest>{
        {tarvik::Uuid::random(), TarvikFileRequest::Action::edit, "Sources/App.swift", true, ""}};
    // Gives a scroll the time to play out. Checking straight away could pass only because it had
    // not started.
    host.advance(1);
    EXPECT_TRUE(host.contains(text("Message 0")));

    // The count goes from 40 to 41, which sends the thread to its end and moves the first message
    // out of sight.
    model->messages.mutate([](auto& list) { list.push_back(screenMessage("The newest")); });
    host.advance(1);
    ASSERT_TRUE(host.contains(text("The newest")));
    EXPECT_LT(host.find(text("The newest")).frame().y, 844);
    EXPECT_FALSE(host.contains(text("Message 0")));
}

TEST_F(AgentChatScreenTest, TheComposerSendsTheDraftAndImportsOnlyPicturesThatLoad)
{
    const auto picture = home.path() / "photo.png";
    const auto big = home.path() / "big.png";
    // This name hides the text matcher within the test, so views are found by label here. The file
    // has a picture's ending but no picture in it, so the ending alone must not be enough.
    const auto text = home.path() / "notes.png";
    const auto pictureBytes = screenPicture();
    tarvik::writeAtomically(picture, std::string(pictureBytes.begin(), pictureBytes.end()));
    std::string oversized(std::string(pictureBytes.begin(), pictureBytes.end()));
    // One byte over the limit, with the real picture still at the front, so it is the size that
    // counts against this file.
    oversized.resize(TarvikAgentChatScreen::largestPhotoBytes + 1, '\0');
    tarvik::writeAtomically(big, oversized);
    tarvik::writeAtomically(text, "not a picture");

    // One choice for each tap, in order, with the null standing for a cancelled panel.
    std::vector<std::optional<std::string>> choices{picture.string(), big.string(), text.string(), std::nullopt,
                                                    picture.string()};
    std::size_t next = 0;
    auto model = open(screenAgent());
    const OpenPanelKey::Value chooser =
        [&](const OpenPanelOptions& options) -> std::optional<std::vector<std::string>> {
        EXPECT_EQ(options.allowedContentTypes, std::vector<std::string>{"image/*"});
        // The bounds are checked, so a panel opened more often than there are choices throws and
        // fails the test.
        const auto chosen = choices.at(next++);
        if (!chosen)
            return std::nullopt;
        return std::vector{*chosen};
    };
    TestHost host(View(TarvikAgentChatScreen{model, [] {}}), {390, 844},
                  EnvironmentValues().with<OpenPanelKey>(chooser));
    for (std::size_t pick = 0; pick < choices.size(); ++pick) {
        host.find(label(TarvikL10n::s("composer.attach.label"))).tap();
        if (choices[pick]) {
            // A chosen file is loaded away from this thread and its outcome is posted back, so the
            // test waits for it, ten seconds at most. A cancel posts nothing, and waiting for it
            // would fail.
            ASSERT_TRUE(host.waitForPosted(std::chrono::seconds(10)));
        }
        host.frame();
    }
    // The same picture chosen twice is attached twice; the large file, the text and the cancel add nothing.
    ASSERT_EQ(model->pending.peek().size(), 2u);
    // The attachment gets a general name in the user's language and not the file's name, while the
    // bytes are kept as they were read.
    EXPECT_EQ(model->pending.peek().front().name, TarvikL10n::s("chat.attachment.image"));
    EXPECT_EQ(model->pending.peek().front().data, pictureBytes);
    // Each import gets its own id, so the same picture can be in the list twice and still be told
    // apart.
    EXPECT_NE(model->pending.peek().front().id, model->pending.peek().back().id);

    model->draft = std::string("With photos");
    // The send button has to be drawn again with the new draft before it is tapped.
    host.frame();
    host.find(label(TarvikL10n::s("composer.send.label"))).tap();
    // Both pictures move with the message and leave the composer empty. The message stands there
    // without an answer.
    ASSERT_EQ(model->messages.peek().size(), 1u);
    EXPECT_EQ(model->messages.peek().front().attachments.size(), 2u);
    EXPECT_TRUE(model->pending.peek().empty());
}

TEST_F(AgentChatScreenTest, TheHeaderOpensTheProfileAndTheMenuTheTeamPanel)
{
    auto agentChat = open(screenAgent(), {screenMessage("Built it.", TarvikChatMessage::Agent{"forge", "Forge"}, {},
                                                        TarvikPreviewDevice::phone)});
    // The summary is in no message, so seeing it after the tap shows that the profile has opened.
    agentChat->summary = std::string("Builds small apps from a sentence.");
    TestHost agentHost(View(TarvikAgentChatScreen{agentChat, [] {}}), {390, 844});
    agentHost.find(text("Forge")).tap();
    // Gives what the tap opened time to come on screen before it is searched.
    agentHost.advance(1);
    EXPECT_TRUE(agentHost.contains(text("Builds small apps from a sentence.")));

    // This chat has no messages, so the member names found at the end cannot come from the thread.
    auto teamChat = open({"team:T1", "Launch", "", TarvikChatPeer::Team{2}});
    teamChat->team = TarvikTeamSummary{"T1", "Launch", {"atlas", "iris"}, {"ada"}};
    teamChat->teamLooks = std::vector{screenLook("atlas", "Atlas"), screenLook("iris", "Iris")};
    TestHost teamHost(View(TarvikAgentChatScreen{teamChat, [] {}}), {390, 844});
    teamHost.find(label(TarvikL10n::s("chat.team.menu"))).tap();
    teamHost.advance(1);
    EXPECT_TRUE(teamHost.contains(text("Iris")));
    EXPECT_TRUE(teamHost.contains(textContaining("ada")));
}

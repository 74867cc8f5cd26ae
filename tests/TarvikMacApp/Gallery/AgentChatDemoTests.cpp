/*
 * Drives the gallery's agent chat against a real model, without a person or a signed-in account.
 * One test answers sample permission requests and opens a chat with an agent that does not exist;
 * the other sends a message, waits for the sample answer and reads both back through a second
 * model. Each test silences desktop notifications through the shared notifier first and clears it
 * at the end.
 */
#include "Support/SettledWrites.hpp"
#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/AgentChatDemo.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Model/ModelTesting.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Team/SystemState.hpp"
#include "TarvikViews/DesktopNotifier.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

namespace agent_chat_demo_test {

// Both overrides are empty, so a chat that notifies during a test puts nothing on the desktop of
// whoever runs it.
struct MutedNotifier final : tarvik::views::DesktopNotifier {
    void prepare() override {}
    void post(tarvik::views::DesktopNotification) override {}
};

} // namespace agent_chat_demo_test

TEST_F(MacModelTest, AGalleryChatAsksTheSampleRequestsAndNamesAnUnknownAgent)
{
    using namespace tarvik::views;
    // The switches are accepted both bare and with a value after "=", such as an agent's id.
    for (const char* flag :
         {"-demoAgentChat", "-demoAgentChat=forge", "-demoTeamChat", "-demoTeamChat=T1", "-demoFileRequests"})
        EXPECT_TRUE(tarvik::gallerySwitch(flag)) << flag;
    DesktopNotifier::setShared(std::make_shared<agent_chat_demo_test::MutedNotifier>());
    // Asked for before the chat is made, so that the first host already shows the cards.
    TarvikAgentChatDemo::askFileRequests();
    {
        // The host is declared after the model it was made from, so it is destroyed first; the
        // block ends both before the next model is made.
        const auto model = makeModel();
        TestHost host(TarvikAgentChatDemo::make(*model, TarvikAgentChatDemo::Kind::agent, "", [] {}), {390, 2400});
        // Four sample requests, of which only the edit and the create inside the project offer Always.
        EXPECT_TRUE(host.contains(text("../notes.txt")));
        EXPECT_TRUE(host.contains(text("make test")));
        EXPECT_EQ(host.findAll(text(TarvikL10n::s("permission.always"))).size(), 2u);
        EXPECT_EQ(host.findAll(text(TarvikL10n::s("permission.allow"))).size(), 4u);
        // Always on the edit, the first card, settles it alone: the create still asks.
        host.findAll(text(TarvikL10n::s("permission.always"))).front().tap();
        host.frame();
        // The edit's card is gone, and with it one of the two Always buttons, which leaves the
        // create's.
        EXPECT_FALSE(host.contains(text("Sources/App.swift")));
        EXPECT_TRUE(host.contains(text("Sources/Streaks.swift")));
        EXPECT_EQ(host.findAll(text(TarvikL10n::s("permission.always"))).size(), 1u);
    }
    const auto model = makeModel();
    TestHost unknown(TarvikAgentChatDemo::make(*model, TarvikAgentChatDemo::Kind::agent, "nobody", [] {}), {390, 844});
    EXPECT_TRUE(unknown.contains(textContaining("“nobody”")));
    DesktopNotifier::setShared(nullptr);
}

TEST_F(MacModelTest, ASignedOutGalleryChatAnswersWithASampleThatIsKeptAcrossARestart)
{
    using namespace tarvik::views;
    DesktopNotifier::setShared(std::make_shared<agent_chat_demo_test::MutedNotifier>());
    {
        const auto model = makeModel();
        TestHost host(TarvikAgentChatDemo::make(*model, TarvikAgentChatDemo::Kind::agent, "forge", [] {}), {390, 844});
        host.find(label(TarvikL10n::s("chat.composer.placeholder"))).type("What can you do?");
        host.find(label(TarvikL10n::s("composer.send.label"))).tap();
        // The owner's work hands its answer back through the central model's queue.
        for (int round = 0; round < 300 && !host.contains(textContaining("(A sample answer")); ++round) {
            // At most 300 rounds of up to 100 ms each, about 30 seconds. The frame after each
            // drain lets the view show what the queue delivered.
            queue.waitAndDrain(std::chrono::milliseconds(100));
            host.frame();
        }
        EXPECT_TRUE(host.contains(textContaining("would answer that here")));
        // The next model can only read what has reached the disk, so pending writes are finished
        // before this one goes away.
        tarvik::testing::settleWrites();
    }
    const auto restarted = makeModel();
    // Asserted rather than expected, since the next line dereferences it.
    ASSERT_NE(restarted->systemState(), nullptr);
    const auto& chats = restarted->systemState()->chats;
    ASSERT_TRUE(chats.contains("forge"));
    // Two messages: the question in front and its answer behind it.
    ASSERT_EQ(chats.at("forge").size(), 2u);
    EXPECT_EQ(chats.at("forge").front().text, "What can you do?");
    EXPECT_TRUE(chats.at("forge").back().text.starts_with("(A sample answer")) << chats.at("forge").back().text;
    DesktopNotifier::setShared(nullptr);
}

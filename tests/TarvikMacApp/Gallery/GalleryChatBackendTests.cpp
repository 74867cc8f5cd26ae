#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/PrivateSessionBus.hpp"
#include "Support/SettledWrites.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/Gallery/AgentChatDemo.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/Team/SystemState.hpp"
#include "TarvikViews/DesktopNotifier.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace gallery_chat_backend_test {

using namespace tarvik::views;

// What the local backend's recordings answer a chat whose last message names none of them.
constexpr const char* recordedAnswer =
    "This is a replayed answer from the local server, not a live model. Set a provider key to talk to a real one.";

// Keeps the summary and body of every notification the chats post.
struct KeptNotices final : DesktopNotifier {
    void prepare() override {}
    void post(DesktopNotification notification) override
    {
        const std::scoped_lock lock(mutex);
        posted.push_back(std::move(notification));
    }
    std::size_t count()
    {
        const std::scoped_lock lock(mutex);
        return posted.size();
    }

    std::mutex mutex;
    std::vector<DesktopNotification> posted;
};

// The desktop's notification service as the test plays it on a private bus: it reads no markup and
// keeps the summary and body of every Notify call.
class BusNotices final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const std::scoped_lock lock(mutex);
        if (message.member() == "GetCapabilities") {
            connection.send(message.createReply(QVariant(QStringList{"body"})));
            return true;
        }
        if (message.member() == "Notify") {
            const auto arguments = message.arguments();
            shown.emplace_back(arguments.value(3).toString().toStdString(),
                               arguments.value(4).toString().toStdString());
            connection.send(message.createReply(QVariant::fromValue(quint32(shown.size()))));
            return true;
        }
        return false;
    }
    std::size_t count()
    {
        const std::scoped_lock lock(mutex);
        return shown.size();
    }

    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> shown;
};

// Forge's name as the roster shows it.
std::string forgeName()
{
    const auto entry = TarvikAgentRoster::entry("forge");
    return entry ? entry->look.name : std::string();
}

std::vector<std::string> chatTexts(const std::vector<TarvikChatMessage>& messages)
{
    std::vector<std::string> texts;
    for (const auto& message : messages)
        texts.push_back(message.text);
    return texts;
}

} // namespace gallery_chat_backend_test

using namespace gallery_chat_backend_test;

// The gallery's chat windows over the application's central model and its system state document,
// signed in against the real local backend answering from its shipped recordings. The model's
// main-thread work runs on the test's queue, which the test drives.
class GalleryChatBackendTest : public tarvik::testing::HostedClientFixture {
protected:
    void SetUp() override
    {
        configureBackend = shippedRecordings();
        HostedClientFixture::SetUp();
        DesktopNotifier::setShared(notices);
    }
    void TearDown() override
    {
        DesktopNotifier::setShared(nullptr);
        HostedClientFixture::TearDown();
    }

    // The application's model over the test's home, as a start of the application makes it.
    std::unique_ptr<TarvikMacModel> startModel()
    {
        auto model = std::make_unique<TarvikMacModel>(
            TarvikMacLibraryStore::url(), std::nullopt,
            TarvikMacModel::Services{&queue, session, &clock, TarvikMacChatRun::Connection::standard()});
        while (model->restoring.peek() && queue.waitAndDrain(std::chrono::seconds(60)) > 0) {}
        EXPECT_FALSE(model->restoring.peek());
        return model;
    }

    // Ada's session kept on this computer as the desktop sign-in keeps it, and the model told so.
    void signInAda(TarvikMacModel& model)
    {
        const auto ada = storeSession("ada@example.org");
        TarvikKeychain::set(ada.refresh, TarvikOrbAuth::refreshAccount);
        model.auth.setStage(TarvikOrbAuth::Stage::signedIn("ada@example.org"));
    }

    // Types `text` into the chat's composer and sends it, then runs the main queue until `ended`
    // holds or a minute has passed.
    bool say(TestHost& host, const std::string& text, const std::function<bool()>& ended)
    {
        host.find(label(TarvikL10n::s("chat.composer.placeholder"))).type(text);
        host.find(label(TarvikL10n::s("composer.send.label"))).tap();
        for (int round = 0; round < 600 && !ended(); ++round) {
            queue.waitAndDrain(std::chrono::milliseconds(100));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            host.frame();
        }
        host.advance(1);
        return ended();
    }
    // Runs the main queue and its timers and draws until `holds` holds or a minute has passed.
    bool until(TestHost& host, const std::function<bool()>& holds)
    {
        for (int round = 0; round < 600 && !holds(); ++round) {
            queue.waitAndDrain(std::chrono::milliseconds(100));
            queue.runDueTimers();
            host.frame();
        }
        return holds();
    }
    // Until the chat's work has ended: each ending posts one notification.
    bool say(TestHost& host, const std::string& text)
    {
        const std::size_t before = notices->count();
        return say(host, text, [this, before] { return notices->count() > before; });
    }

    static std::vector<TarvikChatMessage> kept(const TarvikMacModel& model, const std::string& key)
    {
        const auto* state = model.systemState();
        if (!state || !state->chats.contains(key))
            return {};
        return state->chats.at(key);
    }

    std::shared_ptr<KeptNotices> notices = std::make_shared<KeptNotices>();
    tarvik::MainQueue queue;
};

TEST_F(GalleryChatBackendTest, AnAgentAnswersFromTheBackendAndItsChatOutlivesARestart)
{
    {
        auto model = startModel();
        signInAda(*model);
        TestHost host(TarvikAgentChatDemo::make(*model, TarvikAgentChatDemo::Kind::agent, "forge", [] {}), {390, 844});
        ASSERT_TRUE(say(host, "What can you do?"));
        EXPECT_TRUE(host.contains(text(recordedAnswer)));
        EXPECT_EQ(chatTexts(kept(*model, "forge")), (std::vector<std::string>{"What can you do?", recordedAnswer}));
        const auto& spends = model->library.peek().settings.ledger.spends;
        ASSERT_EQ(spends.size(), 1u) << "the reply's spend is recorded";
        EXPECT_TRUE(spends.front().reason.starts_with(forgeName() + " · ")) << spends.front().reason;
        ASSERT_EQ(notices->count(), 1u);
        EXPECT_EQ(notices->posted.front().summary, forgeName());
        EXPECT_EQ(notices->posted.front().body, recordedAnswer);
        tarvik::testing::settleWrites();
    }
    // After a restart: the chat reads back from the document the first run saved.
    auto model = startModel();
    const auto messages = kept(*model, "forge");
    EXPECT_EQ(chatTexts(messages), (std::vector<std::string>{"What can you do?", recordedAnswer}));
    TestHost host(TarvikAgentChatDemo::make(*model, TarvikAgentChatDemo::Kind::agent, "forge", [] {}), {390, 844});
    host.advance(1);
    EXPECT_TRUE(host.contains(text("What can you do?")));
    EXPECT_TRUE(host.contains(text(recordedAnswer)));
}

TEST_F(GalleryChatBackendTest, ABuildRequestBuildsFromTheRecordingAndThePreviewPlaysIt)
{
    auto model = startModel();
    signInAda(*model);
    TestHost host(TarvikAgentChatDemo::make(*model, TarvikAgentChatDemo::Kind::agent, "forge", [] {}), {390, 1600});
    ASSERT_TRUE(say(host, "make me a habit tracker"));
    const auto messages = kept(*model, "forge");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages.back().preview.has_value()) << "the build's message carries the preview";
    EXPECT_EQ(messages.back().text.find("sample"), std::string::npos) << messages.back().text;
    // The walk button shows only once the chat's document is set and its running app made.
    EXPECT_TRUE(host.contains(textContaining(TarvikL10n::s("chat.walk", {forgeName()}))));
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("preview.waiting"))));
    // The running app fades in once it is on screen.
    host.advance(1);
    EXPECT_TRUE(host.contains(text("Add a habit"))) << "the preview plays the recorded habit tracker";

    // The walk's plan comes from the builder's recorded walk, and the drive starts running it.
    host.find(textContaining(TarvikL10n::s("chat.walk", {forgeName()}))).tap();
    for (int round = 0; round < 600 && !host.contains(textContaining(TarvikL10n::s("chat.walk.stop"))) &&
                        !host.contains(text(TarvikL10n::s("chat.walk.nothing")));
         ++round) {
        queue.waitAndDrain(std::chrono::milliseconds(100));
        host.frame();
    }
    EXPECT_TRUE(host.contains(textContaining(TarvikL10n::s("chat.walk.stop"))));
}

TEST_F(GalleryChatBackendTest, ASecondBuildReplacesTheAppInEveryPreview)
{
    auto model = startModel();
    TestHost host(TarvikAgentChatDemo::make(*model, TarvikAgentChatDemo::Kind::agent, "forge", [] {}), {390, 2400});
    // Signed in, the recorded build answers with the salon's booking app, and a change that asks for
    // a habit tracker with the recorded habit tracker.
    signInAda(*model);
    ASSERT_TRUE(say(host, "make me a booking app"));
    host.advance(1);
    ASSERT_TRUE(host.contains(text("Time for a fresh look?")));
    ASSERT_TRUE(say(host, "make it a habit tracker"));
    host.advance(1);
    const auto messages = kept(*model, "forge");
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_TRUE(messages[1].preview.has_value() && messages[3].preview.has_value());
    EXPECT_EQ(host.findAll(text("Add a habit")).size(), 2u) << "both previews play the new app";
    EXPECT_FALSE(host.contains(text("Time for a fresh look?")));
}

TEST_F(GalleryChatBackendTest, TheWalkMovesTheCursorOntoThePlansButton)
{
    auto model = startModel();
    signInAda(*model);
    TestHost host(TarvikAgentChatDemo::make(*model, TarvikAgentChatDemo::Kind::agent, "forge", [] {}), {390, 1600});
    ASSERT_TRUE(say(host, "make me a booking app"));
    host.advance(1);
    host.find(textContaining(TarvikL10n::s("chat.walk", {forgeName()}))).tap();
    // The recorded walk taps "Review booking" after naming the pet; its cursor is labelled with
    // what the step says.
    const auto cursor = label(forgeName() + ": Then review the booking.");
    ASSERT_TRUE(until(host, [&] { return host.contains(cursor); })) << "the walk reaches the plan's button";
    host.advance(1);
    ASSERT_TRUE(host.contains(cursor));
    const Rect button = host.find(text("Review booking")).frame();
    // The mark is placed with its middle on the cursor's point.
    const Rect mark = host.find(cursor).frame();
    if (const char* folder = std::getenv("TARVIK_SHOTS"))
        host.writePng(std::string(folder) + "/gallery-chat-walk.png", 2);
    EXPECT_TRUE(button.contains({mark.midX(), mark.midY()}))
        << "the cursor at (" << mark.midX() << ", " << mark.midY() << ") is off the button at (" << button.x << ", "
        << button.y << ", " << button.width << " × " << button.height << ")";
}

TEST_F(GalleryChatBackendTest, ATeamOfThreeAnswersInOrder)
{
    auto model = startModel();
    signInAda(*model);
    TestHost host(TarvikAgentChatDemo::make(*model, TarvikAgentChatDemo::Kind::team, "", [] {}), {390, 1600});
    ASSERT_TRUE(say(host, "What can you do?"));
    const auto messages = kept(*model, "team:sample");
    ASSERT_EQ(messages.size(), 4u);
    const auto& roster = TarvikAgentRoster::builtIn();
    ASSERT_GE(roster.size(), 3u);
    for (std::size_t member = 0; member < 3; ++member) {
        SCOPED_TRACE(member);
        const auto* author = std::get_if<TarvikChatMessage::Agent>(&messages[member + 1].author);
        ASSERT_NE(author, nullptr);
        EXPECT_EQ(author->id, roster[member].id());
        EXPECT_EQ(messages[member + 1].text, recordedAnswer);
    }
    EXPECT_EQ(notices->count(), 1u) << "the team's work ends once";
}

TEST_F(GalleryChatBackendTest, TheEndOfAReplyReachesTheDesktopsNotificationServiceWhileNoWindowIsActive)
{
    tarvik::testing::PrivateSessionBus bus;
    BusNotices service;
    QDBusConnection serviceBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()),
                                                               "tarvik-gallery-chat-notices");
    ASSERT_TRUE(serviceBus.isConnected());
    ASSERT_TRUE(serviceBus.registerVirtualObject("/org/freedesktop/Notifications", &service));
    ASSERT_TRUE(serviceBus.registerService("org.freedesktop.Notifications"));
    // The application's own notifier, on that bus, judging the active window as the application does.
    DBusDesktopNotifier::Options options;
    options.busAddress = bus.address();
    options.appName = "ViruviRedaro";
    options.desktopEntry = "viruviredaro";
    DesktopNotifier::setShared(std::make_shared<DBusDesktopNotifier>(options));
    {
        auto model = startModel();
        signInAda(*model);
        TestHost host(TarvikAgentChatDemo::make(*model, TarvikAgentChatDemo::Kind::agent, "forge", [] {}), {390, 844});
        EXPECT_TRUE(say(host, "What can you do?", [&service] { return service.count() > 0; }));
    }
    DesktopNotifier::setShared(nullptr);
    serviceBus.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("tarvik-gallery-chat-notices");
    const std::scoped_lock lock(service.mutex);
    ASSERT_EQ(service.shown.size(), 1u);
    EXPECT_EQ(service.shown.front(), (std::pair<std::string, std::string>{forgeName(), recordedAnswer}));
}

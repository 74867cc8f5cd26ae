/*
 * Checks the agent notices over a real D-Bus connection. The fixture's start() puts a fake
 * notification service on a bus of its own and installs a shared notifier aimed at that bus; a
 * test then calls TarvikAgentNotice, pumps Qt events until the expected number of Notify calls has
 * been recorded, and reads their arguments under the service's mutex. start() must run before a
 * notice is posted, and TearDown removes the notifier before the service it talks to. One test
 * goes without a bus.
 */
#include "TarvikUI/Chat/AgentNotice.hpp"

#include "Support/PrivateSessionBus.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikViews/DesktopNotifier.hpp"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>

namespace agent_notice_test {

// Runs the Qt events until `done` holds; gives up after 20 s, a bound no healthy run comes near.
bool noticeWaitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A notification service of the test's own on the private bus: it answers the capability
// question with what the test chose and keeps every Notify call.
class FakeNotificationService final : public QDBusVirtualObject {
public:
    explicit FakeNotificationService(QStringList capabilities) : m_capabilities(std::move(capabilities)) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // One lock guards the counter and the list, so a test can read both while calls may still
        // be arriving.
        const std::scoped_lock lock(mutex);
        if (message.member() == "GetCapabilities") {
            ++capabilityQuestions;
            connection.send(message.createReply(QVariant(m_capabilities)));
            return true;
        }
        if (message.member() == "Notify") {
            notifications.push_back(message.arguments());
            // The reply's id is the list's new size, so the first notification gets 1; the
            // protocol doesn't allow an id of 0.
            connection.send(message.createReply(QVariant::fromValue(quint32(notifications.size()))));
            return true;
        }
        return false;
    }

    // Takes the mutex itself, which isn't recursive, so it must not be called by a test that
    // already holds the lock.
    std::size_t notified()
    {
        const std::scoped_lock lock(mutex);
        return notifications.size();
    }

    std::mutex mutex;
    int capabilityQuestions = 0;
    std::vector<QList<QVariant>> notifications;

private:
    QStringList m_capabilities;
};

} // namespace agent_notice_test

using namespace agent_notice_test;

class AgentNoticeTest : public ::testing::Test {
protected:
    // By default the application counts as inactive, so notices get posted. The return type has to
    // be void because ASSERT_TRUE returns without a value.
    void start(
        QStringList capabilities, std::function<bool()> isActive = [] { return false; })
    {
        service = std::make_unique<FakeNotificationService>(std::move(capabilities));
        serviceBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "tarvik-fake-notifications");
        ASSERT_TRUE(serviceBus.isConnected());
        // The object goes up before the name is claimed, so a caller that can see the service
        // finds something there to answer it.
        ASSERT_TRUE(serviceBus.registerVirtualObject("/org/freedesktop/Notifications", service.get()));
        ASSERT_TRUE(serviceBus.registerService("org.freedesktop.Notifications"));
        tarvik::views::DBusDesktopNotifier::Options options;
        options.busAddress = bus.address();
        options.appName = "ViruviRedaro";
        options.desktopEntry = "viruviredaro";
        options.isActive = std::move(isActive);
        tarvik::views::DesktopNotifier::setShared(std::make_shared<tarvik::views::DBusDesktopNotifier>(options));
    }
    // The notifier goes first, as dropping it ends its thread's calls; the object then leaves the
    // bus before `service` is destroyed. Closing the named connection lets the next test open a
    // new one, since connectToBus returns the existing connection for a name still in use.
    void TearDown() override
    {
        tarvik::views::DesktopNotifier::setShared(nullptr);
        serviceBus.unregisterObject("/org/freedesktop/Notifications");
        QDBusConnection::disconnectFromBus("tarvik-fake-notifications");
    }

    // Declared first and so destroyed last, after the service and the connection that depend on
    // it.
    tarvik::testing::PrivateSessionBus bus;
    std::unique_ptr<FakeNotificationService> service;
    // QDBusConnection has no default constructor; the empty name gives a disconnected one until
    // start() replaces it.
    QDBusConnection serviceBus{QString()};
};

namespace agent_notice_test {

// Hints are the seventh Notify argument. A map nested in a received message comes as an undecoded
// QDBusArgument and needs the cast; a missing argument yields an empty map.
QVariantMap noticeHints(const QList<QVariant>& arguments)
{
    const QVariant hints = arguments.value(6);
    if (hints.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(hints.value<QDBusArgument>());
    return hints.toMap();
}

} // namespace agent_notice_test

using namespace agent_notice_test;

TEST_F(AgentNoticeTest, PostsOneNotificationPerFinishWithOneCapabilityQuestionPerRun)
{
    start({"body", "actions"});
    TarvikAgentNotice::finished("forge", "Done <b>now</b> & then"); // before any asking
    TarvikAgentNotice::askIfNeeded();
    TarvikAgentNotice::askIfNeeded();
    TarvikAgentNotice::finished("forge", "");
    ASSERT_TRUE(noticeWaitFor([this] { return service->notified() == 2; }));

    const std::scoped_lock lock(service->mutex);
    // Two finishes and two askings share one question, even though the first finish came before
    // any asking.
    EXPECT_EQ(service->capabilityQuestions, 1);
    const auto& first = service->notifications[0];
    ASSERT_EQ(first.size(), 8);
    EXPECT_EQ(first[0].toString(), "ViruviRedaro");
    EXPECT_EQ(first[1].toUInt(), 0u);
    EXPECT_EQ(first[2].toString(), "viruviredaro");
    EXPECT_EQ(first[3].toString(), "forge");
    EXPECT_EQ(first[4].toString(), "Done <b>now</b> & then") << "a service without markup gets the text as written";
    EXPECT_TRUE(first[5].toStringList().isEmpty());
    EXPECT_EQ(first[7].toInt(), -1);
    const QVariantMap hints = noticeHints(first);
    EXPECT_EQ(hints.value("sound-name").toString(), "message-new-instant");
    EXPECT_EQ(hints.value("category").toString(), "im.received");
    EXPECT_EQ(hints.value("desktop-entry").toString(), "viruviredaro");
    EXPECT_EQ(hints.value("x-tarvik-thread").toString(), "tarvik.agent.forge");
    EXPECT_TRUE(tarvik::Uuid::parse(hints.value("x-tarvik-id").toString().toStdString()));

    const auto& second = service->notifications[1];
    EXPECT_EQ(second[4].toString(), "") << "an empty body is posted all the same";
    // The id is new for each notice, while the thread stays the same for one agent.
    EXPECT_NE(noticeHints(second).value("x-tarvik-id"), hints.value("x-tarvik-id"));
    EXPECT_EQ(noticeHints(second).value("x-tarvik-thread"), hints.value("x-tarvik-thread"));
}

TEST_F(AgentNoticeTest, ABodyIsEscapedForAServiceThatReadsMarkup)
{
    start({"body", "body-markup", "body-hyperlinks"});
    TarvikAgentNotice::askIfNeeded();
    TarvikAgentNotice::finished("forge", "<a href=\"x\">click</a> & <b>");
    ASSERT_TRUE(noticeWaitFor([this] { return service->notified() == 1; }));
    const std::scoped_lock lock(service->mutex);
    // Angle brackets and ampersands become entities but the quotes stay, and the link is escaped
    // although the service offers body-hyperlinks.
    EXPECT_EQ(service->notifications[0][4].toString(), "&lt;a href=\"x\"&gt;click&lt;/a&gt; &amp; &lt;b&gt;");
}

TEST_F(AgentNoticeTest, NothingIsSentWhileAWindowOfTheApplicationIsActive)
{
    QWindow window;
    start({"body"}, [&window] { return QGuiApplication::focusWindow() == &window; });
    window.resize(100, 100);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(noticeWaitFor([&window] { return QGuiApplication::focusWindow() == &window; }));
    TarvikAgentNotice::finished("forge", "Seen already");
    window.hide();
    window.destroy();
    ASSERT_TRUE(noticeWaitFor([] { return QGuiApplication::focusWindow() == nullptr; }));
    TarvikAgentNotice::finished("forge", "Away");
    ASSERT_TRUE(noticeWaitFor([this] { return service->notified() == 1; }));
    const std::scoped_lock lock(service->mutex);
    // Had the notice posted during focus gone out, it would be first in the list in place of
    // "Away".
    EXPECT_EQ(service->notifications[0][4].toString(), "Away");
}

TEST(AgentNoticeWithoutBus, NothingHappensAndNothingFails)
{
    tarvik::testing::TempFolder folder;
    tarvik::views::DBusDesktopNotifier::Options options;
    // Nothing creates this socket inside the temporary folder, so no connection can be made.
    options.busAddress = "unix:path=" + (folder.path() / "no-bus").string();
    options.isActive = [] { return false; };
    tarvik::views::DesktopNotifier::setShared(std::make_shared<tarvik::views::DBusDesktopNotifier>(options));
    TarvikAgentNotice::askIfNeeded();
    TarvikAgentNotice::finished("forge", "Nobody listens");
    // Dropping the notifier waits for its thread, so whatever it tried has ended by here.
    tarvik::views::DesktopNotifier::setShared(nullptr);
    SUCCEED();
}

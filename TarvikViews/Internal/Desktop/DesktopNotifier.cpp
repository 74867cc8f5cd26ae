/*
 * Sends desktop notifications over D-Bus without making the posting thread wait for the bus. The
 * constructor fills in missing options and queues the connection; prepare() and post() queue their
 * work behind it, and the destructor disconnects through the same queue. Whether the server reads
 * markup in bodies is asked at most once, before the first notification is sent, and decides
 * whether bodies are escaped. A mutex-guarded slot holds the shared notifier, built on first use.
 */
#include "TarvikViews/DesktopNotifier.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <mutex>

namespace tarvik::views {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* objectPath = "/org/freedesktop/Notifications";
constexpr const char* interfaceName = "org.freedesktop.Notifications";
// How long the capability question may take; it waits on the notifier's own thread only.
constexpr int capabilityWaitMs = 5000;

std::mutex& notifierMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<DesktopNotifier>& notifierSlot()
{
    static std::shared_ptr<DesktopNotifier> notifier;
    return notifier;
}

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

DesktopNotifier& DesktopNotifier::shared()
{
    std::lock_guard lock(notifierMutex());
    auto& notifier = notifierSlot();
    if (!notifier)
        notifier = std::make_shared<DBusDesktopNotifier>();
    return *notifier;
}

// A reference from shared() does not keep its notifier alive, so replace it only when no one still
// uses the old one. Null makes the next shared() build the D-Bus notifier.
void DesktopNotifier::setShared(std::shared_ptr<DesktopNotifier> notifier)
{
    std::lock_guard lock(notifierMutex());
    notifierSlot() = std::move(notifier);
}

// Used only inside jobs on m_queue, which is why its fields have no lock of their own.
struct DBusDesktopNotifier::Bus {
    QDBusConnection connection{QString()};
    bool asked = false;
    bool readsMarkup = false;
};

DBusDesktopNotifier::DBusDesktopNotifier() : DBusDesktopNotifier(Options{})
{}

DBusDesktopNotifier::DBusDesktopNotifier(Options options)
    : m_options(std::move(options)), m_bus(std::make_unique<Bus>())
{
    if (m_options.appName.empty())
        m_options.appName = QGuiApplication::applicationName().toStdString();
    // Defaults are read once, here, so the application's name must be set beforehand. With the
    // name "Viewer" and no desktop file name, the entry becomes "viewer", and so does an unset
    // icon, which is why the icon is settled after the entry.
    if (m_options.desktopEntry.empty()) {
        const QString entry = QGuiApplication::desktopFileName();
        m_options.desktopEntry = (entry.isEmpty() ? QGuiApplication::applicationName().toLower() : entry).toStdString();
    }
    if (m_options.appIcon.empty())
        m_options.appIcon = m_options.desktopEntry;
    if (!m_options.isActive)
        m_options.isActive = [] { return QGuiApplication::focusWindow() != nullptr; };
    m_queue.post([bus = m_bus.get(), address = m_options.busAddress, name = reinterpret_cast<std::uintptr_t>(this)] {
        if (address.empty()) {
            bus->connection = QDBusConnection::sessionBus();
            return;
        }
        // The object's address in the connection name keeps two notifiers in one process from
        // sharing a connection.
        bus->connection = QDBusConnection::connectToBus(qt(address),
                                                        QStringLiteral("tarvik-notifier-%1").arg(quintptr(name)));
    });
}

DBusDesktopNotifier::~DBusDesktopNotifier()
{
    // Waits for the job, since it uses m_bus, which is destroyed after this body. Only a
    // connection opened for a given address is closed; the session bus connection is shared by the
    // whole process.
    m_queue.sync([bus = m_bus.get(), address = m_options.busAddress] {
        if (!address.empty())
            QDBusConnection::disconnectFromBus(bus->connection.name());
    });
}

// Optional: asking ahead spares the first notification the wait for the server's answer.
void DBusDesktopNotifier::prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    m_queue.post([this] { askCapabilities(); });
}

void DBusDesktopNotifier::askCapabilities()
{
    if (m_bus->asked)
        return;
    // Set before anything can fail, so a missing connection or a timeout is not retried;
    // readsMarkup then stays false and bodies go out unescaped.
    m_bus->asked = true;
    if (!m_bus->connection.isConnected())
        return;
    const QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interfaceName, "GetCapabilities");
    const QDBusMessage answer = m_bus->connection.call(call, QDBus::Block, capabilityWaitMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return;
    m_bus->readsMarkup = answer.arguments().front().toStringList().contains(QStringLiteral("body-markup"));
}

// Activity is checked on the calling thread, at the time of the call, because focus belongs to the
// interface; gaining focus later does not withdraw a queued notification.
void DBusDesktopNotifier::post(DesktopNotification notification)
{
    // Someone looking at the application needs no notification of it.
    if (m_options.isActive())
        return;
    m_queue.post([this, notification = std::move(notification)] {
        // A post before any preparation still learns, once, how the body is read.
        askCapabilities();
        if (!m_bus->connection.isConnected())
            return;
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), qt(m_options.desktopEntry));
        // Inserted after the default, so a caller's own "desktop-entry" hint replaces it. Values
        // are sent as strings.
        for (const auto& [key, value] : notification.hints)
            hints.insert(qt(key), qt(value));
        const std::string body = m_bus->readsMarkup ? escapedForMarkup(notification.body) : notification.body;
        QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interfaceName, "Notify");
        // Order and integer types must match the Notify signature: a replaced id of 0 means a new
        // notification, the empty list means no actions, and -1 leaves the display time to the
        // server. Only the body may hold markup, so the summary is never escaped.
        call << qt(m_options.appName) << quint32(0) << qt(m_options.appIcon) << qt(notification.summary) << qt(body)
             << QStringList() << hints << qint32(-1);
        // The id it answers is of no use here; no one waits for it.
        m_bus->connection.send(call);
    });
}

// Works in one pass, so the ampersands it adds are not escaped again: "a<b & c" becomes "a&lt;b
// &amp; c".
std::string DBusDesktopNotifier::escapedForMarkup(const std::string& body)
{
    std::string escaped;
    escaped.reserve(body.size());
    for (const char character : body) {
        switch (character) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += character;
        }
    }
    return escaped;
}

} // namespace tarvik::views

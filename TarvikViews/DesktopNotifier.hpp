#pragma once

#include "TarvikPlatform/SerialQueue.hpp"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::views {

// One notification for the desktop's notification service: a summary line, a body shown as
// written, and string hints for the service (grouping, sound, category).
struct DesktopNotification {
    std::string summary;
    std::string body;
    std::vector<std::pair<std::string, std::string>> hints;
};

// Posts the application's notifications. Views and models reach it through `shared()`; tests put
// a fake there with `setShared`. Nothing it does fails visibly: without a service, nothing shows.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Learns what the service can do, once for the notifier's life; later calls do nothing.
    virtual void prepare() = 0;
    // Shows the notification, unless one of the application's windows is the active one.
    virtual void post(DesktopNotification notification) = 0;

    // The notifier in use: the session bus's unless another was set.
    static DesktopNotifier& shared();
    // Replaces the notifier in use; nullptr restores the session bus's.
    static void setShared(std::shared_ptr<DesktopNotifier> notifier);
};

// The freedesktop.org notification service (org.freedesktop.Notifications) on a D-Bus bus. Bus
// calls run on a thread of its own, so the window never waits for the service; the active-window
// test runs on the caller's (main) thread.
class DBusDesktopNotifier final : public DesktopNotifier {
public:
    struct Options {
        // The bus's address; empty for the session bus.
        std::string busAddress;
        // Empty: the application's name, and the desktop entry (or the lower-cased name) as icon
        // and entry.
        std::string appName;
        std::string appIcon;
        std::string desktopEntry;
        // Whether one of the application's windows is the active one; by default Qt's focus window.
        std::function<bool()> isActive;
    };

    DBusDesktopNotifier();
    explicit DBusDesktopNotifier(Options options);
    ~DBusDesktopNotifier() override;
    DBusDesktopNotifier(const DBusDesktopNotifier&) = delete;
    DBusDesktopNotifier& operator=(const DBusDesktopNotifier&) = delete;

    void prepare() override;
    void post(DesktopNotification notification) override;

    // What "&", "<" and ">" become in a body for a service that reads markup.
    static std::string escapedForMarkup(const std::string& body);

private:
    struct Bus;
    // On the queue's thread only.
    void askCapabilities();

    Options m_options;
    std::unique_ptr<Bus> m_bus;
    bool m_prepared = false;
    // Last, so that its thread ends before what its jobs use goes.
    SerialQueue m_queue;
};

} // namespace tarvik::views

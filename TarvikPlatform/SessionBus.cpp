/*
 * Finds out whether the session bus answers within a time limit and, if it stays silent, points
 * the process at an address that fails at once. The probe runs its blocking GIO calls under one
 * cancellable, which a helper thread cancels at the deadline, and tells silence from absence by
 * the error that comes back.
 */
#include "TarvikPlatform/SessionBus.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tarvik::sessionBus {

// An address of a transport no D-Bus library knows: every connection to it fails at once.
constexpr const char* noBusAddress = "disabled:";

void withDeadline(std::chrono::milliseconds within, const std::function<void(GCancellable*)>& step)
{
    GCancellable* cancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable_any never;
    std::jthread deadline([&](std::stop_token finished) {
        std::unique_lock lock(mutex);
        // The predicate stays false, so the wait ends only through a stop request or when the time
        // is up; the check below tells which.
        never.wait_for(lock, finished, within, [] { return false; });
        if (!finished.stop_requested())
            g_cancellable_cancel(cancellable);
    });
    step(cancellable);
    // Wakes the helper at once, so a quick step does not wait out the deadline. The join has to
    // precede the unref, because the helper may still be using the cancellable.
    deadline.request_stop();
    deadline.join();
    g_object_unref(cancellable);
}

Probe probe(std::chrono::milliseconds within)
{
    Probe found = Probe::absent;
    withDeadline(within, [&](GCancellable* cancellable) {
        // Cancellation and a timeout both mean that the bus kept the caller waiting; other errors
        // count as absent. It also frees the error.
        const auto outcome = [&](GError*& error) {
            const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
                                   g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
            g_clear_error(&error);
            return cancelled ? Probe::silent : Probe::absent;
        };
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable, &error);
        // A failed lookup leaves `found` at its initial value, absent.
        if (address == nullptr) {
            g_clear_error(&error);
            return;
        }
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        // A private connection, so closing it below leaves the process's shared bus connection
        // alone. Being a message bus connection, it exchanges a greeting while it is set up, so a
        // silent bus can already run into the deadline here.
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address, flags, nullptr, cancellable, &error);
        g_free(address);
        if (bus == nullptr) {
            found = outcome(error);
            return;
        }
        // GIO takes the timeout as an int, so longer waits are capped at G_MAXINT; 3000 ms passes
        // unchanged.
        const int timeoutMs = int(std::min<std::chrono::milliseconds::rep>(within.count(), G_MAXINT));
        GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, timeoutMs, cancellable, &error);
        if (reply != nullptr) {
            g_variant_unref(reply);
            found = Probe::answered;
        } else {
            found = outcome(error);
        }
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    });
    return found;
}

bool doWithoutIfSilent(std::chrono::milliseconds within)
{
    // An absent bus already fails at once and an answering one is usable, so both keep their
    // address.
    if (probe(within) != Probe::silent)
        return false;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", noBusAddress, 1);
    return true;
}

} // namespace tarvik::sessionBus

/*
 * Reads, searches, removes and saves text secrets through libsecret's blocking calls, and probes
 * whether a Secret Service is there at all. Each item operation copies its views into
 * NUL-terminated strings, takes the object's mutex, makes one call with the shared schema, and
 * hands a reported error to a helper that throws. The probe is static: it uses neither the mutex
 * nor libsecret, only a short-lived D-Bus connection.
 */
#include "TarvikPlatform/SecretServiceStore.hpp"

#include "TarvikPlatform/SessionBus.hpp"

#include <libsecret/secret.h>

#include <algorithm>

namespace tarvik {
namespace {

// Built once, on first use, and kept until the process ends, so the returned pointer stays valid.
// The attribute names here must match the names passed in the argument lists below.
const SecretSchema* schema()
{
    static const SecretSchema made = [] {
        SecretSchema s{};
        s.name = "app.tarvik.Secret";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &made;
}

// Turns a GError into a SecretStoreError naming the item; frees the error.
[[noreturn]] void fail(const char* operation, const std::string& service, const std::string& account, GError* error)
{
    // The message is copied before the error is freed, since it belongs to the GError. A null
    // error is accepted too: a save can report failure without one, and then the fixed text is the
    // reason.
    std::string reason = error != nullptr && error->message != nullptr ? error->message : "the Secret Service refused";
    g_clear_error(&error);
    throw SecretStoreError(operation, service, account, reason);
}

// Asks the session bus named by the environment now, on a connection of its own, whether the
// Secret Service is there.
bool pingSecretService(GCancellable* cancellable, std::chrono::milliseconds within)
{
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable, &error);
    if (address == nullptr) {
        g_clear_error(&error);
        return false;
    }
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    // This opens a private connection rather than the process-wide shared one, so closing it below
    // disturbs no other user of the bus.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address, flags, nullptr, cancellable, &error);
    g_free(address);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    // The count can be wider than the int GDBus takes, so it is capped before the cast: 5000 stays
    // 5000, while 3000000000 becomes 2147483647.
    const int timeoutMs = int(std::min<std::chrono::milliseconds::rep>(within.count(), G_MAXINT));
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                  "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, timeoutMs, cancellable, &error);
    // Only a reply counts as an answer; an error, a timeout or a cancellation leaves it null and
    // gives false.
    const bool answered = reply != nullptr;
    if (reply != nullptr)
        g_variant_unref(reply);
    g_clear_error(&error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return answered;
}

} // namespace

bool SecretServiceStore::answers(std::chrono::milliseconds within)
{
    // Every step (the handshake, the bus's greeting, the ping) gives up at the deadline.
    bool answered = false;
    // The callback writes its result through the captured reference, so the flag stays false
    // unless the ping got a reply.
    sessionBus::withDeadline(within,
                             [&](GCancellable* cancellable) { answered = pingSecretService(cancellable, within); });
    return answered;
}

std::optional<std::string> SecretServiceStore::get(std::string_view service, std::string_view account)
{
    std::string s(service), a(account);
    std::lock_guard lock(m_mutex);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(),
                                               nullptr);
    // The error is tested first because a null result alone is ambiguous: with an error the lookup
    // failed, without one no such item exists. When fail throws, unwinding releases the lock.
    if (error != nullptr)
        fail("read", s, a, error);
    if (found == nullptr)
        return std::nullopt;
    std::string value(found);
    secret_password_free(found); // wipes the copy libsecret made
    return value;
}

bool SecretServiceStore::contains(std::string_view service, std::string_view account)
{
    std::string s(service), a(account);
    std::lock_guard lock(m_mutex);
    GError* error = nullptr;
    // Without SECRET_SEARCH_LOAD_SECRETS the items are found and their secrets left in the keyring.
    GList* found = secret_password_search_sync(schema(), SECRET_SEARCH_NONE, nullptr, &error, "service", s.c_str(),
                                               "account", a.c_str(), nullptr);
    if (error != nullptr)
        fail("read", s, a, error);
    const bool any = found != nullptr;
    g_list_free_full(found, g_object_unref);
    return any;
}

void SecretServiceStore::remove(std::string_view service, std::string_view account)
{
    std::string s(service), a(account);
    std::lock_guard lock(m_mutex);
    GError* error = nullptr;
    // The boolean result is left unread: false without an error only means that nothing matched,
    // which the interface does not treat as a failure.
    secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(), nullptr);
    if (error != nullptr)
        fail("remove", s, a, error);
}

void SecretServiceStore::store(std::string_view service, std::string_view account, std::string_view value)
{
    std::string s(service), a(account), v(value);
    if (v.find('\0') != std::string::npos) // the Secret Service's text passwords end at the first NUL
        throw SecretStoreError("save", s, a, "the value holds a NUL character");
    std::string label = "ViruviRedaro: " + a + " (" + s + ")";
    std::lock_guard lock(m_mutex);
    GError* error = nullptr;
    // Saving under attributes that already exist in the collection updates that item, so a second
    // save replaces the value.
    gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(), nullptr,
                                                 &error, "service", s.c_str(), "account", a.c_str(), nullptr);
    if (error != nullptr || !stored)
        fail("save", s, a, error);
}

} // namespace tarvik

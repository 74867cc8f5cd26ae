#include "TarvikPlatform/SecretServiceStore.hpp"

#include <libsecret/secret.h>

namespace tarvik {
namespace {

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
    std::string reason = error != nullptr && error->message != nullptr ? error->message : "the Secret Service refused";
    g_clear_error(&error);
    throw SecretStoreError(operation, service, account, reason);
}

} // namespace

std::optional<std::string> SecretServiceStore::get(std::string_view service, std::string_view account)
{
    std::string s(service), a(account);
    std::lock_guard lock(m_mutex);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(), "account", a.c_str(),
                                               nullptr);
    if (error != nullptr)
        fail("read", s, a, error);
    if (found == nullptr)
        return std::nullopt;
    std::string value(found);
    secret_password_free(found); // wipes the copy libsecret made
    return value;
}

void SecretServiceStore::remove(std::string_view service, std::string_view account)
{
    std::string s(service), a(account);
    std::lock_guard lock(m_mutex);
    GError* error = nullptr;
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
    gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(), nullptr,
                                                 &error, "service", s.c_str(), "account", a.c_str(), nullptr);
    if (error != nullptr || !stored)
        fail("save", s, a, error);
}

} // namespace tarvik

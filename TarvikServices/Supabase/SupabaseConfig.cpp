/*
 * Decides which backend address and publishable key the application uses. Each is taken from the
 * environment when usable there; otherwise the address falls back to a built-in default and the
 * key to a file in the application support folder. Nothing is cached, so each call reads the
 * sources again. The relay address is derived from the project address, and the error type at the
 * end words sign-in failures.
 */
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <cstdlib>

namespace {

std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    // Copied at once, because the memory getenv points to may change when the environment does.
    return std::string(value);
}

// A value still holding an unexpanded build-setting reference is no key.
bool isUsableKey(const std::string& key)
{
    return !key.empty() && !key.starts_with("$(");
}

std::optional<std::string> localBackendKey()
{
    std::optional<std::string> stored;
    try {
        stored = tarvik::readFileIfPresent(tarvik::folders::applicationSupport() / "tarvik-backend" /
                                           "publishable-key");
    } catch (const std::exception&) {
        // An unreadable key file leaves the application unconfigured, which sign-in reports.
        return std::nullopt;
    }
    if (!stored)
        return std::nullopt;
    // A key file often ends in a line break, which must not end up in the request headers.
    std::string key = tarvik::text::trimmingWhitespaceAndNewlines(*stored);
    if (!isUsableKey(key))
        return std::nullopt;
    return key;
}

} // namespace

std::string TarvikSupabaseConfig::projectURL()
{
    if (auto configured = environmentValue("TARVIK_BACKEND_URL")) {
        auto url = tarvik::Url::parse(*configured);
        // A value with another scheme or without a host is passed over silently, and the default
        // address is used.
        if (url && (url->scheme() == "http" || url->scheme() == "https") && !url->host().empty()) {
            std::string text = url->text();
            while (text.ends_with('/'))
                text.pop_back();
            return text;
        }
    }
    return defaultProjectURL;
}

std::optional<std::string> TarvikSupabaseConfig::anonKey()
{
    // An environment key that is unusable does not end the search; the key file is still tried.
    if (auto configured = environmentValue("TARVIK_BACKEND_KEY"); configured && isUsableKey(*configured))
        return configured;
    return localBackendKey();
}

std::string TarvikSupabaseConfig::linkRelayURL()
{
    std::string project = projectURL();
    auto schemeEnd = project.find("://");
    // A plain http project gets an unencrypted socket and anything else an encrypted one.
    std::string scheme = project.substr(0, schemeEnd) == "http" ? "ws" : "wss";
    auto hostStart = schemeEnd + 3;
    auto pathStart = project.find_first_of("/?#", hostStart);
    return scheme + "://" + project.substr(hostStart, pathStart - hostStart) + "/functions/v1/link";
}

TarvikSupabaseError::TarvikSupabaseError(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text))
{
    // Stored so that what() can return a lasting pointer; the fixed wording serves the cancelled
    // kind, which has no description.
    m_what = errorDescription().value_or("The sign-in was cancelled.");
}

std::optional<std::string> TarvikSupabaseError::errorDescription() const
{
    switch (m_kind) {
    case Kind::message: return m_text;
    case Kind::notConfigured: return TarvikL10n::s("auth.supabase.unconfigured");
    case Kind::cancelled: return std::nullopt;
    }
    return std::nullopt;
}

const char* TarvikSupabaseError::what() const noexcept
{
    return m_what.c_str();
}

/*
 * Works out which backend the application talks to and with which key, and defines the error type
 * that sign-in code throws. Environment variables take precedence; a built-in address and a local
 * key file are the fallbacks. Values are looked up afresh on each call, so a key file written
 * while the application runs is picked up.
 */
#include "TarvikUI/Supabase/SupabaseConfig.hpp"

#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A variable that is set but empty counts as unset, so it cannot hide a fallback.
std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// A value still holding an unexpanded build-setting reference is no key.
bool isUsableKey(const std::string& key)
{
    return !key.empty() && !key.starts_with("$(");
}

std::optional<std::string> localBackendKey()
{
    std::ifstream file(tarvik::folders::applicationSupport() / "tarvik-backend" / "publishable-key");
    if (!file)
        return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    std::string key = contents.str();
    // Text files usually end in a line break, which must not end up in a request header.
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' '))
        key.pop_back();
    if (!isUsableKey(key))
        return std::nullopt;
    return key;
}

} // namespace

std::string TarvikSupabaseConfig::projectURL()
{
    if (auto configured = environmentValue("TARVIK_BACKEND_URL")) {
        auto url = tarvik::Url::parse(*configured);
        if (url && (url->scheme() == "http" || url->scheme() == "https") && !url->host().empty()) {
            std::string text = url->text();
            // Request paths begin with a slash, so trailing ones are removed here to avoid
            // doubling them.
            while (text.ends_with('/'))
                text.pop_back();
            return text;
        }
    }
    return defaultProjectURL;
}

std::optional<std::string> TarvikSupabaseConfig::anonKey()
{
    if (auto configured = environmentValue("TARVIK_BACKEND_KEY"); configured && isUsableKey(*configured))
        return configured;
    return localBackendKey();
}

std::string TarvikSupabaseConfig::linkRelayURL()
{
    std::string project = projectURL();
    auto schemeEnd = project.find("://");
    std::string scheme = project.substr(0, schemeEnd) == "http" ? "ws" : "wss";
    auto hostStart = schemeEnd + 3;
    auto pathStart = project.find_first_of("/?#", hostStart);
    return scheme + "://" + project.substr(hostStart, pathStart - hostStart) + "/functions/v1/link";
}

TarvikSupabaseError::TarvikSupabaseError(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text))
{
    // Stored because `what` returns a pointer and must not throw while building text. Cancellation
    // has no description, so it gets a fixed sentence here.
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

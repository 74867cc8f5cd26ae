/*
 * Holds the steps connector clients share: finding the stored key, building an address, sending
 * the request and reading the JSON answer. A request passes the address checks before it reaches
 * the HTTP client. The reading helpers come in a strict form, which throws an error naming the
 * dotted path of the bad field, and a lenient form, which returns nothing. Helpers that return
 * references or pointers point into the caller's JSON value, which must outlive them.
 */
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"

#include <algorithm>
#include <cstdlib>

namespace tarvik::connectors {
namespace {

// Long enough for any sentence a service writes for people; an answer that puts a whole page
// there is cut rather than handed on.
constexpr std::int64_t longestServiceMessage = 300;

std::string_view serviceRoot(TarvikConnectorKind kind)
{
    switch (kind) {
    case TarvikConnectorKind::github: return "https://api.github.com";
    case TarvikConnectorKind::vercel: return "https://api.vercel.com";
    case TarvikConnectorKind::sentry: return "https://sentry.io/api/0";
    case TarvikConnectorKind::linear: return "https://api.linear.app";
    case TarvikConnectorKind::figma: return "https://api.figma.com";
    case TarvikConnectorKind::notion: return "https://api.notion.com";
    case TarvikConnectorKind::slack: return "https://slack.com";
    case TarvikConnectorKind::resend: return "https://api.resend.com";
    case TarvikConnectorKind::stripe: return "https://api.stripe.com";
    // The remaining kinds have no root here, so `apiRoot` gives them an empty one unless the
    // environment sets it.
    default: return {};
    }
}

TarvikConnectorError unreadable(std::string_view path)
{
    if (path.empty())
        return TarvikConnectorError::failed(TarvikL10n::s("connector.unreadable.answer"));
    return TarvikConnectorError::failed(TarvikL10n::s("connector.unreadable", {std::string(path)}));
}

// Path "user" and key "name" give "user.name"; at the top level, where the path is empty, the key
// stands alone.
std::string joinedPath(std::string_view path, std::string_view key)
{
    return path.empty() ? std::string(key) : std::string(path) + "." + std::string(key);
}

std::string apiRoot(TarvikConnectorKind kind)
{
    // For github the variable is TARVIK_GITHUB_API. It is read on each call, and an empty value
    // counts as unset.
    std::string name = "TARVIK_" + text::uppercased(connectorKind::id(kind)) + "_API";
    if (const char* value = std::getenv(name.c_str()); value && *value) {
        std::string root = value;
        // Paths bring their own leading slash, so the root must not end in one.
        while (!root.empty() && root.back() == '/')
            root.pop_back();
        return root;
    }
    return std::string(serviceRoot(kind));
}

std::optional<std::string> storedKey(TarvikConnectorKind kind)
{
    return hosted::storedToken(connectorKind::keychainAccount(kind));
}

const json::Value& required(const json::Value& value, std::string_view key, std::string_view path)
{
    const auto* found = member(value, key);
    // A field that is present but null is treated like a missing one.
    if (!found || found->is_null())
        throw unreadable(joinedPath(path, key));
    return *found;
}

} // namespace

// Tells only that a key is stored, not that the service still accepts it.
bool hasStoredKey(TarvikConnectorKind kind)
{
    return storedKey(kind).has_value();
}

std::string requireKey(TarvikConnectorKind kind)
{
    auto key = storedKey(kind);
    if (!key)
        throw TarvikConnectorError::notConnected();
    return std::move(*key);
}

std::string address(TarvikConnectorKind kind, std::string_view path)
{
    std::string text = apiRoot(kind) + std::string(path);
    if (!Url::parse(text))
        throw TarvikConnectorError::notFound();
    return text;
}

// Plain http passes only for a host that names this computer; other hosts need https. Text that
// does not parse as an address is refused.
bool isSecureAddress(std::string_view text)
{
    const auto url = Url::parse(std::string(text));
    if (!url)
        return false;
    const std::string scheme = text::lowercased(url->scheme());
    return scheme == "https" || (scheme == "http" && http::namesThisComputer(url->host()));
}

http::Response send(http::Request request, std::stop_token stop)
{
    return send(*hosted::sharedSession(), std::move(request), std::move(stop));
}

http::Response send(http::Client& session, http::Request request, std::stop_token stop)
{
    const auto url = Url::parse(request.url);
    if (!url)
        throw TarvikConnectorError::notFound();
    if (!isSecureAddress(request.url))
        throw TarvikConnectorError::failed(TarvikL10n::s("connector.insecure"));
    // The check above judged the host by its name. This second test judges the IP address, so a
    // local name that resolves to another machine is not accepted.
    if (text::lowercased(url->scheme()) == "http")
        request.allowAddress = [](const std::string& ip) { return http::isLoopbackAddress(ip); };
    // A followed redirect could lead to an address that never went through the checks above, so
    // the caller's own limit is overridden.
    request.maxRedirects = 0;
    return session.send(request, stop);
}

bool isSuccess(int status)
{
    return hosted::isSuccess(status);
}

std::string serviceMessage(std::string_view message, std::string_view key)
{
    std::string cleaned(message);
    // An empty key must be skipped: it would be found at each position, and the loop would never
    // end.
    if (!key.empty()) {
        // The key is masked before the text is shortened, because a key cut in half would no
        // longer match and its first part would stay readable. With the key "abc", "bad abc"
        // becomes "bad …". The search resumes one byte on, so a replacement is not matched again
        // at the same place.
        for (auto at = cleaned.find(key); at != std::string::npos; at = cleaned.find(key, at + 1))
            cleaned.replace(at, key.size(), "…");
    }
    // Length is counted in graphemes, not bytes. A message of 300 stays whole; one of 301 keeps
    // 299 and gains the ellipsis, which makes 300 again.
    if (text::graphemeCount(cleaned) <= static_cast<std::size_t>(longestServiceMessage))
        return cleaned;
    return text::prefix(cleaned, longestServiceMessage - 1) + "…";
}

TarvikConnectorError serviceFailure(std::string_view message, std::string_view key)
{
    return TarvikConnectorError::failed(serviceMessage(message, key));
}

TarvikConnectorError statusFailure(int status)
{
    return TarvikConnectorError::failed("HTTP " + std::to_string(status));
}

TarvikConnectorError unreachable()
{
    return TarvikConnectorError::failed(TarvikL10n::s("connector.unreachable"));
}

// Leaves malformed input to `json::parse`, whereas `answer` turns it into a connector error.
json::Value parsed(std::string_view body)
{
    return json::parse(body);
}

// Gives null for a missing key and also when the value is no object. A member that holds JSON null
// is still returned, so callers test for that themselves.
const json::Value* member(const json::Value& value, std::string_view key)
{
    if (!value.is_object())
        return nullptr;
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

std::optional<std::string> text(const json::Value& value, std::string_view key)
{
    return hosted::text(value, key);
}

// An empty array passes, as it has no element that breaks the rule.
bool isArrayOfObjects(const json::Value& value)
{
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const json::Value& element) { return element.is_object(); });
}

// One element that is not an object makes the whole list count as absent.
const json::Value* objects(const json::Value& value, std::string_view key)
{
    const auto* found = member(value, key);
    return found && isArrayOfObjects(*found) ? found : nullptr;
}

json::Value answer(std::string_view body)
{
    auto value = json::parseOrNothing(body);
    // The empty path selects the message about the answer as a whole.
    if (!value)
        throw unreadable("");
    return std::move(*value);
}

// Here `path` names the value itself, while in the helpers below it names the parent and the key
// is appended.
const json::Value& objectAt(const json::Value& value, std::string_view path)
{
    if (!value.is_object())
        throw unreadable(path);
    return value;
}

// An empty string is accepted; only a missing, null or non-string field throws.
std::string requiredText(const json::Value& value, std::string_view key, std::string_view path)
{
    const auto& found = required(value, key, path);
    if (!found.is_string())
        throw unreadable(joinedPath(path, key));
    return found.get<std::string>();
}

const json::Value& requiredObject(const json::Value& value, std::string_view key, std::string_view path)
{
    const auto& found = required(value, key, path);
    if (!found.is_object())
        throw unreadable(joinedPath(path, key));
    return found;
}

// The elements are not examined, so callers must check each one's type.
const json::Value& requiredArray(const json::Value& value, std::string_view key, std::string_view path)
{
    const auto& found = required(value, key, path);
    if (!found.is_array())
        throw unreadable(joinedPath(path, key));
    return found;
}

// Optional covers absence, not a wrong type: missing or null gives nothing, but a number such as
// 42 throws with the field's path.
std::optional<std::string> optionalText(const json::Value& value, std::string_view key, std::string_view path)
{
    const auto* found = member(value, key);
    if (!found || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw unreadable(joinedPath(path, key));
    return found->get<std::string>();
}

// Follows the same rule as `optionalText`, with a null pointer standing for an absent object.
const json::Value* optionalObject(const json::Value& value, std::string_view key, std::string_view path)
{
    const auto* found = member(value, key);
    if (!found || found->is_null())
        return nullptr;
    if (!found->is_object())
        throw unreadable(joinedPath(path, key));
    return found;
}

} // namespace tarvik::connectors

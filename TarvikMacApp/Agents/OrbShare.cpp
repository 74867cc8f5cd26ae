/*
 * Turns an agent definition into a link and back. Writing goes from JSON to Base64 to the URL-safe
 * alphabet, and reading undoes these steps in reverse. Reading checks as it goes: the length
 * before decoding, the nesting before parsing, the id before the agent is accepted, and last it
 * reduces the definition and its grant. Each refusal returns a sentence and no agent.
 */
#include "TarvikMacApp/Agents/OrbShare.hpp"

#include "TarvikKit/AgentStore/Store.hpp"
#include "TarvikKit/Rules/DomainPacks.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/SafeName.hpp"
#include "TarvikPlatform/Url.hpp"

#include <algorithm>
#include <string_view>

namespace {

// The value of the first query item named exactly `name`; none when there is none or it has no value.
std::optional<std::string> shareQueryValue(std::string_view url, std::string_view name)
{
    // Items are split at the raw "&" and "=" before percent decoding, so an escaped "%26" in a
    // name stays part of its value. In "?n=A%26B&d=xy" a search for "d" passes over the whole
    // first item and returns "xy".
    const auto question = url.find('?');
    if (question == std::string_view::npos)
        return std::nullopt;
    std::string_view query = url.substr(question + 1);
    // Without a "#" the search gives npos, and substr then keeps the whole query.
    query = query.substr(0, query.find('#'));
    while (true) {
        const auto end = query.find('&');
        const std::string_view item = query.substr(0, end);
        const auto equals = item.find('=');
        if (tarvik::percentDecoded(item.substr(0, equals)) == name) {
            if (equals == std::string_view::npos)
                return std::nullopt;
            return tarvik::percentDecoded(item.substr(equals + 1));
        }
        if (end == std::string_view::npos)
            return std::nullopt;
        query.remove_prefix(end + 1);
    }
}

// The deepest nesting of arrays and objects in JSON text, strings skipped.
std::size_t shareNesting(std::string_view text)
{
    // Works on raw text so that the depth is known before the parser sees it. For {"a":["]"]} the
    // result is 2, because the bracket inside the string is not counted. Kinds of brackets are not
    // matched and a surplus closing one is ignored; whether the text is valid is left to the
    // parser.
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string. A backslash at the
            // very end only moves the index past the size, which ends the loop.
            if (c == '\\')
                ++index;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

} // namespace

std::optional<std::string> TarvikOrbShare::link(const TarvikAgentDefinition& definition, const std::string& site)
{
    std::string payload = tarvik::base64Encode(tarvik::json::dump(tarvik::json::encode(definition)));
    std::ranges::replace(payload, '+', '-');
    std::ranges::replace(payload, '/', '_');
    // The padding follows from the length, so read can put it back.
    std::erase(payload, '=');
    // A "?" or "#" in the site would move "/agent" and the items added below into its query or
    // fragment, hence the test on the raw text as well.
    const auto address = tarvik::Url::parse(site + "/agent");
    if (!address || address->host().empty() || site.find_first_of("?#") != std::string::npos)
        return std::nullopt;
    // Only the name is escaped; the payload now holds just letters, digits, "-" and "_".
    return address->text() + "?n=" + tarvik::http::escapePathSegment(definition.name) + "&d=" + payload;
}

TarvikOrbShare::Reading TarvikOrbShare::read(const std::string& url)
{
    const auto refused = [](std::string sentence) { return Reading{std::nullopt, std::move(sentence)}; };
    const std::string broken = "This agent link is damaged or incomplete, so no agent was added. Ask for the link "
                               "again.";
    if (!tarvik::Url::parse(url))
        return refused(broken);
    auto payload = shareQueryValue(url, "d");
    if (!payload)
        return refused(broken);
    // Checked before any decoding: 65536 characters still pass and decode to at most 49152 bytes.
    if (payload->size() > maximumPayload)
        return refused("This agent link is longer than any agent needs, so it was not read.");
    std::ranges::replace(*payload, '-', '+');
    std::ranges::replace(*payload, '_', '/');
    // Restores the padding that link removed: 10 characters gain two "=" to make 12.
    while (payload->size() % 4 != 0)
        *payload += '=';
    const auto bytes = tarvik::base64Decode(*payload);
    if (!bytes)
        return refused(broken);
    // The view does not own the text, so bytes must live until parsing is done.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (shareNesting(text) > maximumDepth)
        return refused("This agent link nests its contents deeper than any agent needs, so it was not read.");
    TarvikAgentDefinition definition;
    try {
        definition = tarvik::json::decode<TarvikAgentDefinition>(tarvik::json::parse(text));
    } catch (const tarvik::json::DecodeError&) {
        return refused(broken);
    }
    // A link cannot stand in for an agent ViruviRedaro ships, and its id later names files.
    if (!tarvik::isSafeNameComponent(definition.id))
        return refused(broken);
    if (TarvikOrbCopy::builtIn(definition.id))
        return refused("This link claims to be \u201C" + definition.name +
                       "\u201D, an agent that comes with ViruviRedaro, so it was not added.");
    definition = TarvikStore::shareable(std::move(definition));
    // Resolved from the shareable form, so this must follow the line above. The result replaces
    // whatever grant the definition carried, and nothing after this step widens it.
    definition.grant = TarvikDomainPacks::resolvedGrant(definition).narrowed(TarvikCapabilityGrant::builder());
    return {std::move(definition), {}};
}

bool TarvikOrbShare::isShareLink(const std::string& url)
{
    const auto parsed = tarvik::Url::parse(url);
    if (!parsed)
        return false;
    if (parsed->host() == "agent")
        return true;
    const auto maker = tarvik::Url::parse(site);
    // The path must match exactly: "/agent/" and "/agents" are not share links. This only
    // recognises the link; read decides whether its agent is accepted.
    return maker && parsed->scheme() == maker->scheme() && parsed->host() == maker->host() &&
           parsed->path() == "/agent";
}

/*
 * Finds `#` tags in composer text and turns them into wiring instructions for a model. While a
 * person types, `active` picks out the unfinished tag and `filtered` narrows the catalog by what
 * it holds. Once the text is complete, `mentioned` lists the connectors it tags, and both
 * `missingCredentials` and `resolve` build on that list, so they agree on what counts as tagged.
 * Nothing is kept between calls; whether a connector is connected is read from the keychain each
 * time, except in `catalog`, where the caller's function decides.
 */
#include "TarvikUI/Connectors/PluginHash.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"

#include <algorithm>

namespace {

// The order of `allCases` carries through to the catalog, the mentioned kinds and the lines of the
// handoff block, so reordering that list reorders them all.
std::vector<TarvikConnectorKind> capabilityKinds()
{
    std::vector<TarvikConnectorKind> kinds;
    for (const auto kind : tarvik::connectorKind::allCases()) {
        if (tarvik::connectorKind::category(kind) == tarvik::connectorKind::Category::capability)
            kinds.push_back(kind);
    }
    return kinds;
}

// Takes a string rather than a `char` because the dash `—` is several bytes long in UTF-8, and a
// single byte could never equal it.
bool opensATag(std::string_view character)
{
    return character == "(" || character == "[" || character == "—" || character == "-" ||
           tarvik::text::holdsWhitespaceOrNewline(character);
}

bool containsIgnoringCase(std::string_view text, const std::string& lowerNeedle)
{
    return tarvik::text::lowercased(text).find(lowerNeedle) != std::string::npos;
}

// Where a credential goes in the built app, named instead of given.
std::string setting(TarvikConnectorKind kind, std::string_view what)
{
    // For stripe and `PUBLISHABLE_KEY` this gives `${STRIPE_PUBLISHABLE_KEY}`.
    return "${" + tarvik::text::uppercased(tarvik::connectorKind::id(kind)) + "_" + std::string(what) + "}";
}

} // namespace

std::string TarvikPluginRef::subtitle() const
{
    return TarvikL10n::s(isConnected ? "plugin.hash.connected" : "plugin.hash.notconnected");
}

std::vector<TarvikPluginRef> TarvikHashQuery::catalog(const std::function<bool(TarvikConnectorKind)>& connected)
{
    std::vector<TarvikPluginRef> plugins;
    for (const auto kind : capabilityKinds())
        plugins.push_back({kind, connected(kind)});
    return plugins;
}

// Looks at the last `#` alone. It must start the text or follow a character that `opensATag`
// accepts, and whitespace after it ends the tag. In `fix (#str` the `#` sits at byte 5 behind a
// bracket, giving start 5 and query `str`, while `a#b` gives nothing. A bare `#` gives an empty
// query, which `filtered` answers with the whole list.
std::optional<TarvikHashQuery::Active> TarvikHashQuery::active(std::string_view text)
{
    const auto hash = text.rfind('#');
    if (hash == std::string_view::npos)
        return std::nullopt;
    if (hash > 0 && !opensATag(tarvik::text::suffix(text.substr(0, hash), 1)))
        return std::nullopt;
    const std::string_view query = text.substr(hash + 1);
    // A quote begins the `#"Title"` form, which `mentioned` reads but which does not count as a
    // tag being typed.
    if (tarvik::text::holdsWhitespaceOrNewline(query) || query.starts_with('"'))
        return std::nullopt;
    return Active{hash, std::string(query)};
}

std::vector<TarvikPluginRef> TarvikHashQuery::filtered(const std::vector<TarvikPluginRef>& plugins,
                                                       std::string_view query)
{
    const std::string trimmed = tarvik::text::lowercased(tarvik::text::trimmingWhitespaceAndNewlines(query));
    if (trimmed.empty())
        return plugins;
    std::vector<TarvikPluginRef> kept;
    // The query may sit anywhere in the id or the title, so `pe` keeps stripe; the order of the
    // plugins is kept.
    std::ranges::copy_if(plugins, std::back_inserter(kept), [&](const TarvikPluginRef& plugin) {
        return containsIgnoringCase(plugin.id(), trimmed) || containsIgnoringCase(plugin.title(), trimmed);
    });
    return kept;
}

// Walks the kinds rather than the text, so a kind tagged twice appears once and the result follows
// the catalog's order, not the order of the tags. Titles are lowercased to match the lowered text,
// but ids are compared as they stand and therefore have to be lowercase. The quotes let a title
// with spaces be tagged.
std::vector<TarvikConnectorKind> TarvikHashQuery::mentioned(std::string_view text)
{
    const std::string lower = tarvik::text::lowercased(text);
    std::vector<TarvikConnectorKind> kinds;
    for (const auto kind : capabilityKinds()) {
        const std::string byID = "#" + std::string(tarvik::connectorKind::id(kind));
        const std::string byTitle = "#\"" + tarvik::text::lowercased(tarvik::connectorKind::title(kind)) + "\"";
        if (lower.find(byID) != std::string::npos || lower.find(byTitle) != std::string::npos)
            kinds.push_back(kind);
    }
    return kinds;
}

std::vector<TarvikConnectorKind> TarvikHashQuery::missingCredentials(std::string_view text)
{
    std::vector<TarvikConnectorKind> missing;
    for (const auto kind : mentioned(text)) {
        // Checks the main keychain account alone; a missing secondary value does not make a kind
        // count as missing.
        if (!tarvik::hosted::storedToken(tarvik::connectorKind::keychainAccount(kind)))
            missing.push_back(kind);
    }
    return missing;
}

std::string TarvikPluginHandoff::resolve(std::string_view text)
{
    const auto tagged = TarvikHashQuery::mentioned(text);
    if (tagged.empty())
        return std::string(text);
    // The empty first entry, after the newline added at the end, leaves a blank line between the
    // person's text and the block.
    std::vector<std::string> lines{
        "",
        "— Plugins to wire into this project —",
        "The user tagged these with #. Connect each using the credential below.",
        "Do not display secrets in the app UI. Put them in config/env the built app reads.",
        "If a plugin is TAGGED BUT NOT CONNECTED, say so clearly in your narration/chat — do not silently skip it.",
        "Credentials are kept on this computer and are never written here: each ${NAME} is the setting the built app "
        "reads it from.",
    };
    using Kind = TarvikConnectorKind;
    for (const auto kind : tagged) {
        const std::string title = tarvik::connectorKind::title(kind);
        const std::string head = "- " + title + " (#" + std::string(tarvik::connectorKind::id(kind)) + "): ";
        const bool hasKey = tarvik::hosted::storedToken(tarvik::connectorKind::keychainAccount(kind)).has_value();
        // What the secondary account holds depends on the kind: the project address for supabase,
        // the refresh token for the mail kinds. The address is the one stored value written into
        // the block; a refresh token is tested for presence and named by its setting.
        const auto secondary = tarvik::hosted::storedToken(tarvik::connectorKind::secondaryAccount(kind));
        if (!hasKey) {
            lines.push_back(head + "TAGGED BUT NOT CONNECTED. Tell the user in chat that " + title +
                            " has no key yet — Add → Plugins — and skip wiring it until they connect.");
            continue;
        }
        switch (kind) {
        case Kind::resend:
            lines.push_back(head + "CONNECTED. API key: " + setting(kind, "API_KEY") +
                            ". Wire transactional email for the generated app.");
            break;
        case Kind::stripe:
            lines.push_back(head + "CONNECTED. Publishable key: " + setting(kind, "PUBLISHABLE_KEY") +
                            ". Put only this publishable key (it starts with pk_) in the client, and never make up a "
                            "secret key (one that starts with sk_).");
            break;
        case Kind::supabase:
            // The project's address is not a secret; its key is.
            lines.push_back(head + "CONNECTED. Project URL: " + secondary.value_or("") +
                            ". Anon key: " + setting(kind, "ANON_KEY") + ". Use these as the generated app's backend.");
            break;
        case Kind::gmail:
        case Kind::outlook:
            lines.push_back(head +
                            "CONNECTED. OAuth provider token is available. Wire mail send/read for the generated app "
                            "using this account; do not re-ask the user to paste a key.");
            lines.push_back("  provider_token: " + setting(kind, "PROVIDER_TOKEN"));
            if (secondary)
                lines.push_back("  refresh_token: " + setting(kind, "REFRESH_TOKEN"));
            break;
        // A capability kind added later lands here and gets a general line until it has a case of
        // its own.
        default: lines.push_back(head + "CONNECTED. Credential: " + setting(kind, "CREDENTIAL") + "."); break;
        }
    }
    return std::string(text) + "\n" + tarvik::text::joined(lines, "\n");
}

#include "TarvikUI/Connectors/OutlookConnector.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

namespace {

constexpr auto outlook = TarvikConnectorKind::outlook;

std::string meAddress()
{
    return TarvikOAuthHTTP::graphAPI() + "/v1.0/me";
}

// Graph nests the sender as `from.emailAddress.address`. A level that is missing or not an object
// gives nothing, and the caller picks the fallback: the account in a search, an empty string in a
// fetch.
std::optional<std::string> senderAddress(const tarvik::json::Value& message)
{
    const auto from = message.find("from");
    if (from == message.end() || !from->is_object())
        return std::nullopt;
    const auto address = from->find("emailAddress");
    if (address == from->end() || !address->is_object())
        return std::nullopt;
    return tarvik::hosted::text(*address, "address");
}

} // namespace

std::vector<TarvikConnectorItem> TarvikOutlookConnector::search(std::string_view query)
{
    namespace hosted = tarvik::hosted;
    const auto token = tarvik::connectors::requireKey(outlook);
    const auto user = TarvikOAuthHTTP::json(meAddress(), token);
    // Graph may leave `mail` empty for an account, so the sign-in name is tried next and a
    // localized label last.
    auto address = hosted::text(user, "mail");
    if (!address)
        address = hosted::text(user, "userPrincipalName");
    const std::string account = address.value_or(TarvikL10n::s("outlook.account.default"));
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(query);
    if (trimmed.empty())
        return {{profileID, hosted::text(user, "displayName").value_or(account), account, outlook}};

    const auto list = TarvikOAuthHTTP::json(
        hosted::withQuery(
            meAddress() + "/messages",
            {{"$search", "\"" + trimmed + "\""}, {"$top", "10"}, {"$select", "id,subject,from,receivedDateTime"}}),
        token, outlook);
    std::vector<TarvikConnectorItem> items;
    const auto messages = list.find("value");
    if (messages == list.end() || !messages->is_array())
        return items;
    for (const auto& message : *messages) {
        // A message without an id is left out, since a fetch could not address it.
        if (const auto id = hosted::text(message, "id"))
            items.push_back({*id, hosted::text(message, "subject").value_or(TarvikL10n::s("outlook.nosubject")),
                             senderAddress(message).value_or(account), outlook});
    }
    return items;
}

std::string TarvikOutlookConnector::fetch(std::string_view itemID)
{
    // The account item has no message behind it, so an empty search rebuilds it and its two texts
    // become two lines.
    if (itemID == profileID) {
        const auto items = search("");
        return items.empty() ? std::string() : items.front().title + "\n" + items.front().subtitle;
    }
    const auto token = tarvik::connectors::requireKey(outlook);
    const auto message = TarvikOAuthHTTP::json(
        tarvik::hosted::withQuery(meAddress() + "/messages/" + tarvik::oauth::pathSegment(itemID),
                                  {{"$select", "subject,from,receivedDateTime,bodyPreview"}}),
        token, outlook);
    // The text is Graph's short preview, not the whole body; absent fields leave their label with
    // nothing after it.
    return "From: " + senderAddress(message).value_or("") +
           "\nSubject: " + tarvik::hosted::text(message, "subject").value_or("") +
           "\nDate: " + tarvik::hosted::text(message, "receivedDateTime").value_or("") + "\n\n" +
           tarvik::hosted::text(message, "bodyPreview").value_or("");
}

/*
 * Finds Gmail messages, reads one as text and sends plain-text mail through the Gmail REST API.
 * Each operation takes the kept token first and passes it to the shared HTTP helpers; the JSON
 * that comes back is read defensively, so absent fields turn into fallback texts. Search yields
 * either the account item or message items, and fetch tells the two apart by the fixed profile id.
 * Sending builds the whole message as one encoded string and posts it as a single JSON field.
 */
#include "TarvikUI/Connectors/GmailConnector.hpp"

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

namespace {

constexpr auto gmail = TarvikConnectorKind::gmail;

std::string usersMe()
{
    return TarvikOAuthHTTP::googleAPI() + "/gmail/v1/users/me";
}

// The value of the first header of that name (any case) when it is a text.
std::optional<std::string> header(const tarvik::json::Value& message, std::string_view name)
{
    const auto payload = message.find("payload");
    if (payload == message.end() || !payload->is_object())
        return std::nullopt;
    const auto headers = payload->find("headers");
    if (headers == payload->end() || !headers->is_array())
        return std::nullopt;
    const std::string wanted = tarvik::text::lowercased(name);
    for (const auto& entry : *headers) {
        const auto entryName = tarvik::hosted::text(entry, "name");
        // The first header with the name settles the answer: if its value is not a text, the
        // result is nothing and later headers of that name are not tried.
        if (entryName && tarvik::text::lowercased(*entryName) == wanted)
            return tarvik::hosted::text(entry, "value");
    }
    return std::nullopt;
}

bool holdsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

std::vector<TarvikConnectorItem> TarvikGmailConnector::search(std::string_view query)
{
    namespace hosted = tarvik::hosted;
    const auto token = tarvik::connectors::requireKey(gmail);
    // The profile is requested for every search, not just an empty one, because its address is
    // also the stand-by subtitle for a message without a From header.
    const auto profile = TarvikOAuthHTTP::json(usersMe() + "/profile", token);
    const std::string address = hosted::text(profile, "emailAddress").value_or(TarvikL10n::s("gmail.account.default"));
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(query);
    if (trimmed.empty())
        return {{profileID, address, TarvikL10n::s("gmail.connected.note"), gmail}};

    // The list is used only for message ids, so each kept message costs one more request below. A
    // search with ten hits makes twelve: profile, list and ten messages.
    const auto list = TarvikOAuthHTTP::json(
        hosted::withQuery(usersMe() + "/messages", {{"q", trimmed}, {"maxResults", "10"}}), token, gmail);
    std::vector<TarvikConnectorItem> items;
    const auto messages = list.find("messages");
    if (messages == list.end() || !messages->is_array())
        return items;
    std::size_t kept = 0;
    for (const auto& message : *messages) {
        // Compares before counting, so the eleventh entry stops the loop even if the service
        // returns more than asked. Entries without an id use up a place too, so fewer than ten
        // items may result.
        if (kept++ == 10)
            break;
        const auto id = hosted::text(message, "id");
        if (!id)
            continue;
        const auto headers = TarvikOAuthHTTP::json(usersMe() + "/messages/" + tarvik::oauth::pathSegment(*id) +
                                                       "?format=metadata&metadataHeaders=Subject&metadataHeaders=From",
                                                   token);
        items.push_back({*id, header(headers, "Subject").value_or(TarvikL10n::s("gmail.nosubject")),
                         header(headers, "From").value_or(address), gmail});
    }
    return items;
}

std::string TarvikGmailConnector::fetch(std::string_view itemID)
{
    if (itemID == profileID) {
        // The empty search returns just the account item, whose title is the address and whose
        // subtitle is the connected note; those become the two lines.
        const auto items = search("");
        return items.empty() ? std::string() : items.front().title + "\n" + items.front().subtitle;
    }
    const auto token = tarvik::connectors::requireKey(gmail);
    const auto message = TarvikOAuthHTTP::json(
        usersMe() + "/messages/" + tarvik::oauth::pathSegment(itemID) + "?format=full", token);
    return "From: " + header(message, "From").value_or("") + "\nSubject: " + header(message, "Subject").value_or("") +
           "\nDate: " + header(message, "Date").value_or("") + "\n\n" +
           tarvik::hosted::text(message, "snippet").value_or("");
}

// The subject goes in as a Base64 encoded word, which lets it hold non-ASCII text: "Hi" becomes
// "=?UTF-8?B?SGk=?=". The recipient is written as given, so callers must have refused line breaks
// in it. The empty line ends the headers, and everything after it is body, where line breaks are
// ordinary text.
std::string TarvikGmailConnector::rawMessage(const std::string& to, const std::string& subject, const std::string& body)
{
    const std::string encodedSubject = "=?UTF-8?B?" + tarvik::base64Encode(subject) + "?=";
    const std::string message = "To: " + to + "\nSubject: " + encodedSubject +
                                "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=\"UTF-8\"\n\n" + body;
    return tarvik::base64UrlEncode(message);
}

std::string TarvikGmailConnector::send(const std::string& to, const std::string& subject, const std::string& body)
{
    const auto token = tarvik::connectors::requireKey(gmail);
    if (holdsLineBreak(to) || holdsLineBreak(subject))
        throw TarvikConnectorError::failed(TarvikL10n::s("gmail.send.linebreak"));
    const auto answer = TarvikOAuthHTTP::writeRenewing(
        usersMe() + "/messages/send", token, tarvik::json::Value{{"raw", rawMessage(to, subject, body)}}, gmail);
    // Reaching this point means the post returned without throwing; an answer lacking an id still
    // counts as sent.
    if (const auto id = tarvik::hosted::text(answer, "id"))
        return "Sent, message " + *id + ".";
    return "Sent.";
}

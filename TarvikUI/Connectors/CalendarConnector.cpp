/*
 * Reads and writes events of the primary Google calendar over its REST interface. Each operation
 * first takes the stored token, which throws when the calendar is not connected, and then makes
 * one call through TarvikOAuthHTTP. Searching turns the answer into connector items, fetching
 * turns one event into plain text, and creating posts a JSON event and reports its link.
 */
#include "TarvikUI/Connectors/CalendarConnector.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

namespace {

constexpr auto calendar = TarvikConnectorKind::calendar;

std::string eventsAddress()
{
    return TarvikOAuthHTTP::googleAPI() + "/calendar/v3/calendars/primary/events";
}

// A timed event carries its start in `dateTime`, an all-day event in `date`, so the second is read
// when the first gives nothing. A missing or malformed `start` yields no text instead of an error.
std::optional<std::string> startText(const tarvik::json::Value& event)
{
    const auto start = event.find("start");
    if (start == event.end() || !start->is_object())
        return std::nullopt;
    if (auto dateTime = tarvik::hosted::text(*start, "dateTime"))
        return dateTime;
    return tarvik::hosted::text(*start, "date");
}

std::string titleOf(const tarvik::json::Value& event)
{
    return tarvik::hosted::text(event, "summary").value_or("(no title)");
}

} // namespace

std::vector<TarvikConnectorItem> TarvikCalendarConnector::search(std::string_view query)
{
    const auto token = tarvik::connectors::requireKey(calendar);
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(query);
    // Google accepts ordering by start time only for single events, so `singleEvents` and
    // `orderBy` must stay together.
    tarvik::hosted::QueryItems items{{"singleEvents", "true"},
                                     {"orderBy", "startTime"},
                                     {"maxResults", "10"},
                                     {"timeMin", tarvik::iso8601(tarvik::SystemClock::shared().now())}};
    // A query of nothing but whitespace is treated as no query and lists the coming events.
    if (!trimmed.empty())
        items.emplace_back("q", trimmed);
    const auto list = TarvikOAuthHTTP::json(tarvik::hosted::withQuery(eventsAddress(), items), token, calendar);
    std::vector<TarvikConnectorItem> events;
    const auto found = list.find("items");
    // An answer without an `items` array counts as no events, not as a failure.
    if (found == list.end() || !found->is_array())
        return events;
    for (const auto& event : *found) {
        // An event without an id is left out, since `fetch` could not ask for it later.
        if (const auto id = tarvik::hosted::text(event, "id"))
            events.push_back({*id, titleOf(event), startText(event).value_or(""), calendar});
    }
    return events;
}

std::string TarvikCalendarConnector::fetch(std::string_view eventID)
{
    const auto token = tarvik::connectors::requireKey(calendar);
    const auto event = TarvikOAuthHTTP::json(eventsAddress() + "/" + tarvik::oauth::pathSegment(eventID), token);
    // The "When:" line is written even if no start is known, whereas place and description appear
    // only when present. An event titled Lunch with just a location Cafe gives "Lunch", "When: "
    // and "Where: Cafe" on three lines.
    std::string text = titleOf(event) + "\nWhen: " + startText(event).value_or("");
    if (const auto location = tarvik::hosted::text(event, "location"))
        text += "\nWhere: " + *location;
    if (const auto description = tarvik::hosted::text(event, "description"))
        text += "\n\n" + *description;
    return text;
}

std::string TarvikCalendarConnector::createEvent(const std::string& title, const std::string& starts,
                                                 const std::string& ends, const std::optional<std::string>& notes,
                                                 const std::optional<std::string>& location)
{
    const auto token = tarvik::connectors::requireKey(calendar);
    tarvik::json::Value event = {{"summary", title}, {"start", {{"dateTime", starts}}}, {"end", {{"dateTime", ends}}}};
    // Empty notes or an empty location are left out of the event, just like absent ones.
    if (notes && !notes->empty())
        event["description"] = *notes;
    if (location && !location->empty())
        event["location"] = *location;
    const auto answer = TarvikOAuthHTTP::writeRenewing(eventsAddress(), token, event, calendar);
    if (const auto link = tarvik::hosted::text(answer, "htmlLink"))
        return "Created: " + *link;
    return "Created.";
}

/*
 * Gives a cadence its three outward forms: an English phrase, a hash and JSON. Each form visits
 * the cadence's variant, so a new case needs a branch in the phrase and in the hash, and a coding
 * of its own. JSON for a whole cadence is handed to the variant's coding, which relies on the
 * payload codings defined here for the single cases. Numbers pass through all three forms
 * unchecked; a significance, by contrast, is checked against its known levels when read.
 */
#include "TarvikKit/Schedule/Cadence.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/DateFormat.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"

#include <cstdio>

// The views returned point at string literals, so they stay valid for the life of the program.
std::string_view described(TarvikWakeEvent event)
{
    switch (event) {
    case TarvikWakeEvent::artifactCreated: return "something new is made";
    case TarvikWakeEvent::artifactChanged: return "something changes";
    case TarvikWakeEvent::taskCompleted: return "a task finishes";
    case TarvikWakeEvent::dataArrived: return "new data arrives";
    case TarvikWakeEvent::deadlineNear: return "a deadline approaches";
    case TarvikWakeEvent::runFailed: return "a run fails";
    }
    // Reached just for a value outside the enumerators, such as one made by a cast. With no
    // default label in the switch, compilers can warn when a new event has no phrase.
    return {};
}

// Words each level as a bar for speaking: the lowest lets every run through, the highest the
// fewest.
std::string_view described(TarvikSignificance significance)
{
    switch (significance) {
    case TarvikSignificance::anything: return "every run";
    case TarvikSignificance::worthKnowing: return "when something changes";
    case TarvikSignificance::actOnIt: return "only when it matters";
    }
    return {};
}

namespace {

// "%02d" of any stored number: at least two characters, so 5 is "05" and -5 stays "-5".
std::string twoDigits(std::int64_t value)
{
    // A 64-bit integer needs at most 20 characters with its sign, plus the terminator, so 32
    // cannot truncate.
    char text[32];
    // The cast matches %lld on platforms where std::int64_t is long rather than long long.
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}

std::string timeOfDay(std::int64_t hour, std::int64_t minute)
{
    return twoDigits(hour) + ":" + twoDigits(minute);
}

std::string weekdayName(std::int64_t weekday)
{
    // Stored weekdays start at 1 while the array starts at 0: weekday 1 reads names[0], "Sunday",
    // and 7 reads names[6], "Saturday". The range check below keeps 0 or 8 from indexing outside
    // the array; they give "a weekday".
    static constexpr const char* names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    return weekday >= 1 && weekday <= 7 ? names[weekday - 1] : "a weekday";
}

} // namespace

std::string TarvikCadence::described() const
{
    using Cadence = TarvikCadence;
    // Inside this member the plain name described means the member itself, so the event branch
    // needs the leading :: to reach the free function.
    return std::visit(
        tarvik::Overloaded{
            [](const Cadence::Once& once) {
                return "once, at " + tarvik::DateFormat::pattern("d MMM HH:mm").string(once.at);
            },
            [](const Cadence::EveryMinutes& every) { return "every " + std::to_string(every.minutes) + " minutes"; },
            [](const Cadence::Hourly& hourly) { return "hourly, at :" + twoDigits(hourly.minute); },
            [](const Cadence::Daily& daily) { return "daily at " + timeOfDay(daily.hour, daily.minute); },
            [](const Cadence::Weekly& weekly) {
                // Weekday 2, hour 9 and minute 5 give "Monday at 09:05"; an hour of 30 would show
                // as "30".
                return weekdayName(weekly.weekday) + " at " + timeOfDay(weekly.hour, weekly.minute);
            },
            [](const Cadence::Monthly& monthly) {
                return "on the " + std::to_string(monthly.day) + "th at " + timeOfDay(monthly.hour, monthly.minute);
            },
            [](const Cadence::OnEvent& onEvent) { return "when " + std::string(::described(onEvent.event)); },
        },
        value);
}

std::size_t std::hash<TarvikCadence>::operator()(const TarvikCadence& cadence) const noexcept
{
    tarvik::HashFeed feed;
    // The case index goes in first, so that cases with equal numbers feed different data: Hourly 5
    // and EveryMinutes 5 differ in the index alone. The branches add the same fields that equality
    // compares, which keeps equal cadences at equal hashes.
    feed.add(cadence.value.index());
    std::visit(
        tarvik::Overloaded{
            [&](const TarvikCadence::Once& once) { feed.add(once.at); },
            [&](const TarvikCadence::EveryMinutes& every) { feed.add(every.minutes); },
            [&](const TarvikCadence::Hourly& hourly) { feed.add(hourly.minute); },
            [&](const TarvikCadence::Daily& daily) { feed.add(daily.hour).add(daily.minute); },
            [&](const TarvikCadence::Weekly& weekly) { feed.add(weekly.weekday).add(weekly.hour).add(weekly.minute); },
            [&](const TarvikCadence::Monthly& monthly) { feed.add(monthly.day).add(monthly.hour).add(monthly.minute); },
            [&](const TarvikCadence::OnEvent& onEvent) { feed.add(onEvent.event); },
        },
        cadence.value);
    return feed.value();
}

namespace tarvik::json {

Value Coding<TarvikCadence>::encode(const TarvikCadence& value)
{
    // Weekday 2 at 9:30 becomes {"weekly":{"weekday":2,"hour":9,"minute":30}}: the outer key is
    // the case name, the inner object comes from that case's coding below.
    return json::encode(value.value);
}

TarvikCadence Coding<TarvikCadence>::decode(const Value& value, const Path& path)
{
    return {json::decode<TarvikCadence::Case>(value, path)};
}

Value Coding<TarvikCadence::Once>::encode(const TarvikCadence::Once& value)
{
    // A payload without a name of its own is stored under "_0". Encoder and decoder must agree on
    // this key, or saved cadences stop loading.
    return ObjectWriter().set("_0", value.at).take();
}

TarvikCadence::Once Coding<TarvikCadence::Once>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<Date>("_0")};
}

Value Coding<TarvikCadence::EveryMinutes>::encode(const TarvikCadence::EveryMinutes& value)
{
    return ObjectWriter().set("_0", value.minutes).take();
}

TarvikCadence::EveryMinutes Coding<TarvikCadence::EveryMinutes>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<std::int64_t>("_0")};
}

Value Coding<TarvikCadence::Hourly>::encode(const TarvikCadence::Hourly& value)
{
    return ObjectWriter().set("minute", value.minute).take();
}

TarvikCadence::Hourly Coding<TarvikCadence::Hourly>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<std::int64_t>("minute")};
}

Value Coding<TarvikCadence::Daily>::encode(const TarvikCadence::Daily& value)
{
    // Written as held, so an hour of 99 is saved and read back as 99.
    return ObjectWriter().set("hour", value.hour).set("minute", value.minute).take();
}

TarvikCadence::Daily Coding<TarvikCadence::Daily>::decode(const Value& value, const Path& path)
{
    const ObjectReader payload(value, path);
    // Both fields are std::int64_t, so the order here must follow the order of the struct's
    // members; a swap would still compile and exchange hour and minute.
    return {payload.required<std::int64_t>("hour"), payload.required<std::int64_t>("minute")};
}

Value Coding<TarvikCadence::Weekly>::encode(const TarvikCadence::Weekly& value)
{
    return ObjectWriter().set("weekday", value.weekday).set("hour", value.hour).set("minute", value.minute).take();
}

TarvikCadence::Weekly Coding<TarvikCadence::Weekly>::decode(const Value& value, const Path& path)
{
    const ObjectReader payload(value, path);
    // The member default of Sunday does not stand in for an absent "weekday", because the key is
    // read as required.
    return {payload.required<std::int64_t>("weekday"), payload.required<std::int64_t>("hour"),
            payload.required<std::int64_t>("minute")};
}

Value Coding<TarvikCadence::Monthly>::encode(const TarvikCadence::Monthly& value)
{
    return ObjectWriter().set("day", value.day).set("hour", value.hour).set("minute", value.minute).take();
}

TarvikCadence::Monthly Coding<TarvikCadence::Monthly>::decode(const Value& value, const Path& path)
{
    const ObjectReader payload(value, path);
    return {payload.required<std::int64_t>("day"), payload.required<std::int64_t>("hour"),
            payload.required<std::int64_t>("minute")};
}

Value Coding<TarvikCadence::OnEvent>::encode(const TarvikCadence::OnEvent& value)
{
    return ObjectWriter().set("_0", value.event).take();
}

TarvikCadence::OnEvent Coding<TarvikCadence::OnEvent>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<TarvikWakeEvent>("_0")};
}

Value Coding<TarvikSignificance>::encode(const TarvikSignificance& value)
{
    // Stores the level as its number, so actOnIt becomes 2; renumbering the enumerators would
    // change the meaning of saved data.
    return rawValue(value);
}

TarvikSignificance Coding<TarvikSignificance>::decode(const Value& value, const Path& path)
{
    // Accepts the full 64-bit range at this step, which leaves the decision on valid levels to
    // significanceFromRawValue. A stored 3 thus gets past this call, yields no level, and fails
    // below with a message that names the 3.
    const auto raw = decodeSignedInteger(value, path, std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max());
    if (const auto significance = significanceFromRawValue(raw))
        return *significance;
    // This call must leave by throwing, as no return follows it.
    throwCorrupted(path, "significance 0 to 2", "Cannot read a significance from " + std::to_string(raw) + ".");
}

} // namespace tarvik::json

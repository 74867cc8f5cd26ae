/*
 * Hashes a chat partner and words the short time of a chat row. The time is chosen by calendar day
 * first, today and then yesterday, and only after that by whole days elapsed, with one calendar
 * and time zone used throughout.
 */
#include "TarvikUI/Chat/ChatPeer.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikKit/Usage/Calendar.hpp"
#include "TarvikPlatform/DateFormat.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <cmath>

bool isReachable(TarvikPresence presence)
{
    return presence != TarvikPresence::offline;
}

std::size_t std::hash<TarvikChatPeer>::operator()(const TarvikChatPeer& peer) const noexcept
{
    tarvik::HashFeed feed;
    feed.add(peer.id).add(peer.name).add(peer.handle).add(peer.kind.index());
    // Only the active alternative is read; its index, fed above, keeps agents and teams apart.
    if (const auto* agent = std::get_if<TarvikChatPeer::Agent>(&peer.kind))
        feed.add(agent->look);
    else
        feed.add(std::get<TarvikChatPeer::Team>(peer.kind).members);
    return feed.add(static_cast<int>(peer.presence)).add(peer.lastMessage).add(peer.lastAt).add(peer.unread).value();
}

namespace {

// The whole calendar days from `from` to `to`, counted towards zero as a calendar does (a day across
// a daylight-saving change is still one day); none when the calendar cannot place the dates.
std::optional<long long> wholeDays(const TarvikCalendar& calendar, tarvik::Date from, tarvik::Date to)
{
    // Converting a non-finite number of days to an integer would be undefined.
    if (!std::isfinite(from.sinceReferenceDate) || !std::isfinite(to.sinceReferenceDate))
        return std::nullopt;
    if (to < from) {
        const auto back = wholeDays(calendar, to, from);
        return back ? std::optional(-*back) : std::nullopt;
    }
    auto days = static_cast<long long>(std::floor(to.secondsSince(from) / 86400));
    // The estimate assumes 24-hour days. From Saturday 12:00 to Sunday 11:30 over a 25-hour day is
    // 24.5 hours, estimated as 1, and this loop lowers it to 0.
    for (;;) {
        const auto reached = calendar.addingDays(days, from);
        if (!reached)
            return std::nullopt;
        if (*reached <= to || days == 0)
            break;
        --days;
    }
    // The opposite case: noon to noon over a 23-hour day is estimated as 0 and raised to 1 here.
    for (;;) {
        const auto next = calendar.addingDays(days + 1, from);
        if (!next)
            return std::nullopt;
        if (*next > to)
            return days;
        ++days;
    }
}

} // namespace

std::string TarvikChatClock::shortTime(tarvik::Date date, tarvik::Date now, const Calendar& settings)
{
    TarvikCalendar calendar = TarvikCalendar::current();
    if (!settings.timeZone.empty())
        calendar.timeZone = settings.timeZone;
    const tarvik::DateFormat::Options format{settings.locale, calendar.timeZone};
    const tarvik::Date today = settings.clock->now();
    const tarvik::Date day = calendar.startOfDay(date);
    if (day == calendar.startOfDay(today))
        return tarvik::DateFormat::skeleton("jm", format).string(date);
    // Compares calendar days, so a message from 23:50 read at 00:10 is already yesterday's.
    if (const auto yesterday = calendar.addingDays(-1, today); yesterday && day == calendar.startOfDay(*yesterday))
        return TarvikL10n::s("chats.yesterday");
    const auto days = wholeDays(calendar, date, now);
    // Six whole days back still gives the weekday, seven gives day and month.
    if (!days || *days > 6)
        return tarvik::DateFormat::skeleton("dMMM", format).string(date);
    return tarvik::DateFormat::skeleton("EEE", format).string(date);
}

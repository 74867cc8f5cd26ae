/*
 * Turns a moment into a greeting for the start screen. The local hour gives a period, the period
 * gives two keys, and a first draw either keeps those or swaps in the ten general ones. A second
 * draw picks the key, and line looks up its text.
 */
#include "TarvikUI/PhoneStart/StartGreeting.hpp"

#include "TarvikPlatform/Calendar.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <cmath>
#include <ctime>
#include <random>

namespace {

// The hour of the date on the person's wall clock, in the time zone the process runs in.
int startGreetingLocalHour(tarvik::Date at)
{
    // Floor rounds down on both sides of 1970: -0.5 becomes -1, where a plain cast would give 0.
    const auto seconds = static_cast<std::time_t>(std::floor(at.unixSeconds()));
    std::tm local{};
    // A failed conversion yields hour 0, which period counts as night.
    if (!localtime_r(&seconds, &local))
        return 0;
    return local.tm_hour;
}

} // namespace

std::vector<TarvikStartGreeting::Period> TarvikStartGreeting::allPeriods()
{
    return {Period::morning, Period::day, Period::evening, Period::night};
}

TarvikStartGreeting::Period TarvikStartGreeting::period(int hour)
{
    if (hour >= 5 && hour <= 11)
        return Period::morning;
    if (hour >= 12 && hour <= 16)
        return Period::day;
    if (hour >= 17 && hour <= 21)
        return Period::evening;
    // Takes 22, 23 and 0 to 4, and also any number outside the day, such as -1 or 24.
    return Period::night;
}

TarvikStartGreeting::Period TarvikStartGreeting::period(tarvik::Date at, const tarvik::Calendar& calendar)
{
    const auto components = calendar.components(at);
    // A date the calendar cannot split falls back to hour 0, hence night.
    return period(components ? static_cast<int>(components->hour) : 0);
}

std::vector<std::string> TarvikStartGreeting::timedKeys(Period period)
{
    // For morning this gives "start.greet.morning.1" and "start.greet.morning.2", so renaming an
    // enum case changes the keys looked up.
    const std::string stem = "start.greet." + std::string(tarvik::rawName(period)) + ".";
    return {stem + "1", stem + "2"};
}

std::vector<std::string> TarvikStartGreeting::generalKeys()
{
    std::vector<std::string> keys;
    for (int number = 1; number <= 10; ++number)
        keys.push_back("start.greet.general." + std::to_string(number));
    return keys;
}

std::string TarvikStartGreeting::pickKey(tarvik::Date at, const Random& random)
{
    std::vector<std::string> candidates = timedKeys(period(startGreetingLocalHour(at)));
    if (random(2) != 0)
        candidates = generalKeys();
    // The draw must stay below the size, 2 or 10, as the index is unchecked. With even draws each
    // period key comes up one time in four, each general key one in twenty.
    return candidates[random(candidates.size())];
}

std::string TarvikStartGreeting::line(tarvik::Date at)
{
    std::random_device source;
    // The distribution includes its upper end, hence count - 1; a count of 0 would wrap, but
    // pickKey passes only 2 or 10.
    return TarvikL10n::s(pickKey(
        at, [&source](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(source); }));
}

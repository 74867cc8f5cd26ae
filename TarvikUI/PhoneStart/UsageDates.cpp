/*
 * Turns a date into localized text through a cache of formats that lives as long as the program.
 */
#include "TarvikUI/PhoneStart/UsageDates.hpp"

#include "TarvikPlatform/DateFormat.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <map>
#include <tuple>

namespace tarvik {

std::string usageDateText(Date date, std::string_view skeleton, const std::string& timeZone)
{
    static std::map<std::tuple<std::string, std::string, std::string>, DateFormat> formats;
    // The locale is read at each call and is part of the key, so a change of locale picks another
    // format.
    const std::string locale = TarvikL10n::currentLocale();
    std::tuple key{std::string(skeleton), locale, timeZone};
    auto found = formats.find(key);
    if (found == formats.end())
        found = formats.emplace(key, DateFormat::skeleton(skeleton, {locale, timeZone})).first;
    return found->second.string(date);
}

} // namespace tarvik

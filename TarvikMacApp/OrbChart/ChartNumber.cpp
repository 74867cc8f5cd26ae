/*
 * Parses a whole text as a double with strtod_l under a fixed C locale, and accepts it only if
 * parsing stops exactly at the text's end.
 */
#include "TarvikMacApp/OrbChart/ChartNumber.hpp"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace tarvik {

std::optional<double> readWholeNumber(std::string_view text)
{
    // strtod_l would skip leading white space by itself, so it is refused beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string terminated(text);
    char* end = nullptr;
    const double value = strtod_l(terminated.c_str(), &end, cLocale);
    if (end != terminated.c_str() + terminated.size())
        return std::nullopt;
    return value;
}

} // namespace tarvik

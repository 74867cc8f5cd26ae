/*
 * Looks up interface text by key and fills printf-style formats with the number style of a given
 * locale. A lookup cuts the environment's locale down to its language, asks the interface bundle
 * for the text and, when arguments are given, uses that text as the format. The formatter walks
 * the format once and hands recognised directives to a number or a text helper. Numbers are first
 * written with a "." and then get the decimal separator that ICU reports.
 */
#include "TarvikServices/Bundle/L10n.hpp"

#include "TarvikServices/Bundle/UIBundle.hpp"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

std::string decimalSeparator(std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes a terminated string, hence the copy of the view. Falling back to more general
    // locale data is only a warning in ICU, which U_FAILURE lets through.
    icu::DecimalFormatSymbols symbols(icu::Locale(std::string(locale).c_str()), status);
    if (U_FAILURE(status))
        return ".";
    std::string separator;
    symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
    return separator.empty() ? "." : separator;
}

// "de_DE" gives "de"; without "_" or "-" the search returns npos and the whole text is kept.
std::string languageOf(std::string_view locale)
{
    return std::string(locale.substr(0, locale.find_first_of("_-")));
}

// printf writes numbers in the C library's current locale; pin it to "C" while formatting so that
// only the requested locale's separator ends up in the text.
class CNumericLocale {
public:
    CNumericLocale() : m_c(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0)))
    {
        // uselocale switches the calling thread only. When newlocale fails nothing is switched,
        // and the destructor has nothing to undo.
        if (m_c)
            m_previous = uselocale(m_c);
    }
    ~CNumericLocale()
    {
        if (m_c) {
            // The previous locale goes back first, because a locale still in use must not be
            // freed.
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_c;
    locale_t m_previous = static_cast<locale_t>(0);
};

// One conversion of a format string, e.g. "%-08.2lf": the directive passed on to snprintf without
// its length modifiers, and the conversion letter.
struct Conversion {
    std::string flagsWidthPrecision;
    char letter = 0;
};

// An argument of another type than the letter asks for is converted: the integer 3 under "%.1f" is
// written as 3.0, 2.7 under "%d" as 2, and a string counts as 0.
std::string formatNumber(const Conversion& conversion, const TarvikL10n::Argument& argument,
                         const std::string& separator)
{
    const auto& value = argument.value();
    const char letter = conversion.letter;
    const bool floating = letter == 'f' || letter == 'F' || letter == 'e' || letter == 'E' || letter == 'g' ||
                          letter == 'G';
    std::string spec = "%" + conversion.flagsWidthPrecision;
    char buffer[512];
    if (floating) {
        double number = 0;
        if (auto* d = std::get_if<double>(&value))
            number = *d;
        else if (auto* i = std::get_if<int64_t>(&value))
            number = static_cast<double>(*i);
        spec += letter;
        std::snprintf(buffer, sizeof buffer, spec.c_str(), number);
        std::string text = buffer;
        // For a locale with a decimal comma, 3.14159 under "%.1f" is written as "3.1" and becomes
        // "3,1".
        if (auto dot = text.find('.'); dot != std::string::npos)
            text.replace(dot, 1, separator);
        return text;
    }
    long long number = 0;
    if (auto* i = std::get_if<int64_t>(&value))
        number = *i;
    else if (auto* d = std::get_if<double>(&value))
        number = static_cast<long long>(*d);
    // The number is a long long, so the directive must say "ll" whatever length the format gave:
    // "%5i" becomes "%5lld".
    spec += "ll";
    spec += letter == 'i' ? 'd' : letter;
    std::snprintf(buffer, sizeof buffer, spec.c_str(), number);
    return buffer;
}

std::string formatText(const TarvikL10n::Argument& argument, const std::string& separator)
{
    const auto& value = argument.value();
    if (auto* text = std::get_if<std::string>(&value))
        return *text;
    if (auto* i = std::get_if<int64_t>(&value))
        return std::to_string(*i);
    char buffer[64];
    // Only a double can be left here. "%g" keeps six significant digits and drops trailing zeros,
    // so 2.50 reads "2.5".
    std::snprintf(buffer, sizeof buffer, "%g", std::get<double>(value));
    std::string text = buffer;
    if (auto dot = text.find('.'); dot != std::string::npos)
        text.replace(dot, 1, separator);
    return text;
}

} // namespace

std::string TarvikL10n::currentLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string locale = value;
        locale = locale.substr(0, locale.find_first_of(".@"));
        // The first variable that is set decides, even when it names the C locale: LC_ALL=C with
        // LANG=de_DE.UTF-8 ends the search and gives "en_US".
        if (locale == "C" || locale == "POSIX" || locale.empty())
            break;
        return locale;
    }
    return "en_US";
}

std::string TarvikL10n::s(std::string_view key)
{
    const auto text = TarvikUIBundle::tarvikUI().localizedString(key, languageOf(currentLocale()));
    return text ? *text : std::string(key);
}

std::string TarvikL10n::s(std::string_view key, const std::vector<Argument>& arguments)
{
    // The text may have fallen back to English or to the key itself, but its numbers still follow
    // the full current locale.
    return format(s(key), arguments, currentLocale());
}

std::string TarvikL10n::format(std::string_view format, const std::vector<Argument>& arguments, std::string_view locale)
{
    const std::string separator = decimalSeparator(locale);
    const CNumericLocale cLocale;
    std::string out;
    std::size_t nextArgument = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            out.push_back('%');
            i = j + 1;
            continue;
        }
        // Positional argument: digits followed by "$".
        std::optional<std::size_t> position;
        // Digits without a "$" after them leave j where it was, so the "08" of "%08d" is read
        // again below as flag and width.
        std::size_t k = j;
        while (k < format.size() && std::isdigit(static_cast<unsigned char>(format[k])))
            ++k;
        if (k > j && k < format.size() && format[k] == '$') {
            // "%2$@" gives index 1. "%0$@" wraps round to the largest size_t, which the range
            // check below turns into plain copying.
            position = static_cast<std::size_t>(std::stoul(std::string(format.substr(j, k - j)))) - 1;
            j = k + 1;
        }
        Conversion conversion;
        while (j < format.size() && std::string_view("-+ 0#'").find(format[j]) != std::string_view::npos)
            conversion.flagsWidthPrecision.push_back(format[j++]);
        while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.'))
            conversion.flagsWidthPrecision.push_back(format[j++]);
        while (j < format.size() && std::string_view("hlqLzjt").find(format[j]) != std::string_view::npos)
            ++j;
        if (j >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        conversion.letter = format[j];
        // A positional directive does not advance nextArgument; a sequential one does, even when
        // its letter turns out to be unknown.
        const std::size_t index = position ? *position : nextArgument++;
        const bool known = std::string_view("@sdiuxXofFeEgGc").find(conversion.letter) != std::string_view::npos;
        // An unknown letter or a missing argument leaves the directive in the text as written.
        if (!known || index >= arguments.size()) {
            out.append(format.substr(i, j + 1 - i));
        } else if (conversion.letter == '@' || conversion.letter == 's') {
            out += formatText(arguments[index], separator);
        } else if (conversion.letter == 'c') {
            out += formatText(arguments[index], separator).substr(0, 1);
        } else {
            out += formatNumber(conversion, arguments[index], separator);
        }
        i = j + 1;
    }
    return out;
}

/*
 * Turns dates into text with ICU, from a fixed pattern or from a skeleton that the locale first
 * expands into a pattern. Both factories end in the same helper, and a failure on the way leaves
 * an object whose inner ICU formatter is null. Nothing is thrown or reported at that point; the
 * failure shows only later, as empty text from formatting.
 */
#include "TarvikPlatform/DateFormat.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>

namespace tarvik {

struct DateFormat::Formatter {
    std::unique_ptr<icu::SimpleDateFormat> icu;
};

namespace {

icu::Locale localeOf(const DateFormat::Options& options)
{
    return options.locale.empty() ? icu::Locale::getDefault() : icu::Locale(options.locale.c_str());
}

// Null when ICU rejects the pattern or locale; the callers store that null as it is.
std::unique_ptr<icu::SimpleDateFormat> dateFormatter(const icu::UnicodeString& pattern,
                                                     const DateFormat::Options& options)
{
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, localeOf(options), status);
    if (U_FAILURE(status))
        return nullptr;
    // The formatter takes ownership of the zone. ICU answers an id it does not know with GMT
    // rather than an error, so a misspelt zone still formats.
    if (!options.timeZone.empty())
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(options.timeZone)));
    return formatter;
}

} // namespace

DateFormat::DateFormat(std::unique_ptr<Formatter> formatter) : m_formatter(std::move(formatter))
{}
// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// Formatter.
DateFormat::DateFormat(DateFormat&&) noexcept = default;
DateFormat& DateFormat::operator=(DateFormat&&) noexcept = default;
DateFormat::~DateFormat() = default;

DateFormat DateFormat::pattern(std::string_view pattern, const Options& options)
{
    return DateFormat(std::make_unique<Formatter>(
        Formatter{dateFormatter(icu::UnicodeString::fromUTF8(std::string(pattern)), options)}));
}

DateFormat DateFormat::skeleton(std::string_view skeleton, const Options& options)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(localeOf(options), status));
    if (U_FAILURE(status))
        return DateFormat(std::make_unique<Formatter>());
    // The status carries over from the generator. U_FAILURE is false for ICU's warnings, so a
    // locale that fell back to a default still goes on.
    const icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString::fromUTF8(std::string(skeleton)),
                                                              status);
    if (U_FAILURE(status))
        return DateFormat(std::make_unique<Formatter>());
    return DateFormat(std::make_unique<Formatter>(Formatter{dateFormatter(best, options)}));
}

std::string DateFormat::string(Date date) const
{
    // Whole milliseconds, rounded down on both sides of 1970: 0.0015 s gives 1 and -0.0005 s gives
    // -1, where truncation would give 0.
    const double milliseconds = std::floor(date.unixSeconds() * 1000.0);
    // The outer pointer is null after a move, the inner one after a failed build.
    if (!m_formatter || !m_formatter->icu || !std::isfinite(milliseconds))
        return {};
    icu::UnicodeString text;
    m_formatter->icu->format(milliseconds, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace tarvik

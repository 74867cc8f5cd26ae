#pragma once

#include "TarvikPlatform/Time.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace tarvik {

// Dates as the person reads them: month and weekday names in their language, in their time zone.
// Made from a fixed pattern ("EEE d MMM") or from a skeleton that names only the fields
// ("dMMMM"), which the locale then orders and punctuates its own way ("3 March", "March 3").
// Not for use from two threads at once.
class DateFormat {
public:
    struct Options {
        // A locale id such as "de_DE"; empty for the person's own.
        std::string locale = {};
        // An Olson time zone id such as "Europe/Berlin"; empty for this machine's.
        std::string timeZone = {};
    };

    static DateFormat pattern(std::string_view pattern, const Options& options);
    static DateFormat pattern(std::string_view pattern) { return DateFormat::pattern(pattern, Options{}); }
    static DateFormat skeleton(std::string_view skeleton, const Options& options);
    static DateFormat skeleton(std::string_view skeleton) { return DateFormat::skeleton(skeleton, Options{}); }

    DateFormat(DateFormat&&) noexcept;
    DateFormat& operator=(DateFormat&&) noexcept;
    ~DateFormat();

    // Empty when the format could not be made.
    std::string string(Date date) const;

private:
    struct Formatter;
    explicit DateFormat(std::unique_ptr<Formatter> formatter);
    std::unique_ptr<Formatter> m_formatter;
};

} // namespace tarvik

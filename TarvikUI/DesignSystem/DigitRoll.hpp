#pragma once

#include <string>
#include <string_view>

// The rules behind rolling digits: which characters roll, and which way.
struct TarvikDigitRoll {
    enum class Direction { dynamic, up, down };

    // Whether one user-perceived character is a number character (any script, fractions too).
    static bool isNumber(std::string_view character);
    // Whether every character of `text` is a number character; false for the empty text.
    static bool isAllNumbers(std::string_view text);
    // Text read as a whole number; 0 when it does not read as one.
    static long long wholeNumber(std::string_view text);
    // Up when the direction says so, or, for `dynamic`, when the number grows.
    static bool rollsUp(Direction direction, std::string_view from, std::string_view to);
    // "HH:MM" with leading zeros.
    static std::string timeOfDay(int hour, int minute);
};

/*
 * Classifies text by its number characters and picks the direction in which changed digits roll. A
 * dynamic direction depends on both texts read as whole numbers, so text that does not parse takes
 * part as 0.
 */
#include "TarvikUI/DesignSystem/DigitRoll.hpp"

#include "TarvikPlatform/Text.hpp"

#include <charconv>
#include <cstdio>

bool TarvikDigitRoll::isNumber(std::string_view character)
{
    return tarvik::text::isNumber(character);
}

bool TarvikDigitRoll::isAllNumbers(std::string_view text)
{
    const auto characters = tarvik::text::graphemes(text);
    if (characters.empty())
        return false;
    for (auto c : characters)
        if (!isNumber(c))
            return false;
    return true;
}

long long TarvikDigitRoll::wholeNumber(std::string_view text)
{
    // The standard parse accepts a minus but no plus, so the plus is dropped here; "+-5" must be
    // refused, or it would read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return 0;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A partial parse such as "12:30" and an overflowing number both give 0.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return 0;
    return value;
}

bool TarvikDigitRoll::rollsUp(Direction direction, std::string_view from, std::string_view to)
{
    switch (direction) {
    case Direction::up: return true;
    case Direction::down: return false;
    // Equal numbers roll down, since only a strict increase counts as up.
    case Direction::dynamic: return wholeNumber(from) < wholeNumber(to);
    }
    return true;
}

std::string TarvikDigitRoll::timeOfDay(int hour, int minute)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", hour, minute);
    return buffer;
}

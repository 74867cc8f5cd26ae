#pragma once

#include <string_view>

// Letter and number tests of one user-perceived character, decided by its first code point's
// Unicode general category, as the formula reader and the reply reader both need them.
namespace tarvik::orb {

bool isLetter(std::string_view character);
// Any number category: digits, letter numbers such as Roman numerals, and others such as "²" or "½".
bool isNumber(std::string_view character);
// The text without the white space (Unicode space separators and the tab) at its ends; line
// breaks are not white space here.
std::string_view trimmedWhitespace(std::string_view text);

} // namespace tarvik::orb

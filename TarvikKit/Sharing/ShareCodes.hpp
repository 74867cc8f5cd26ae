#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The rule of the codes apps are shared under: a short code the application makes for sharing by
// link, or a web name a person chooses to publish under. One rule for the application, which
// proposes and checks names, and for the backend, which stores them: a name the one takes the
// other takes, so no look-alike of a taken name (other code points, invisible or direction
// characters, separators, dot names) is ever stored beside it.
namespace tarvik::shareCodes {

// The 32 symbols of a short code: digits and upper-case letters without I, L, O and U.
inline constexpr std::string_view shortCodeAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr std::size_t shortCodeLength = 8;
bool isShortCode(std::string_view code);

// Web names: counts and cuts are in user-perceived characters.
inline constexpr std::size_t minNameLength = 3;
inline constexpr std::size_t maxNameLength = 32;
// The longest label a host name may hold, in bytes of its ASCII form.
inline constexpr std::size_t maxHostLabelBytes = 63;

enum class NameProblem { tooShort, tooLong, badCharacter, edgeHyphen, reserved };

// Typed text as a candidate name: lower case, letters and numbers kept, runs of spaces, hyphens
// and underscores as one hyphen, everything else dropped, in NFC; at most `maxNameLength`.
std::string normalisedName(std::string_view text);
std::optional<NameProblem> nameProblem(std::string_view name);
// The UTS #46 ASCII form of a name as one host label; none when it has no valid one.
std::optional<std::string> asciiLabel(std::string_view name);
// What may be stored: a short code, or a web name that is its own normalised form and has no
// problem.
bool isStorableCode(std::string_view code);

} // namespace tarvik::shareCodes

#pragma once

#include <cstddef>
#include <string_view>

// The form of an invitation code, known to the application that makes and redeems codes and to the
// server that keeps them: six characters of an alphabet without the look-alikes 0, 1, I and O.
namespace tarvik::inviteCode {

inline constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t length = 6;

constexpr bool hasForm(std::string_view text)
{
    return text.size() == length && text.find_first_not_of(alphabet) == std::string_view::npos;
}

} // namespace tarvik::inviteCode

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// The file that keeps one account's copy of a per-account store: "<base>-<hash>.json", the hash
// being djb2_64 of the lower-cased e-mail address in lower-case hexadecimal, or "<base>-guest.json"
// when nobody is signed in (no e-mail, or an empty one).
std::string accountFileName(std::string_view base, std::optional<std::string_view> email);

} // namespace tarvik

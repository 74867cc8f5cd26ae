#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One build in the builder's version history: its label, what it changed, a finished time text,
// the version it was built from and, when kept, the app as it was then. The owner of the history
// makes these; the versions views only read and carry them.
struct TarvikVersion {
    tarvik::Uuid id;
    std::string name;
    std::string message;
    // Already a display text ("2 days ago", "3h"); nothing reads a date out of it.
    std::string time;
    std::optional<tarvik::Uuid> parentID;
    bool isCurrent;
    std::optional<TarvikAppDocument> document;

    // Five versions forking after the third, the last one current, each reading with new ids.
    static std::vector<TarvikVersion> sampleFork();

    friend bool operator==(const TarvikVersion&, const TarvikVersion&) = default;
};

template <>
struct std::hash<TarvikVersion> {
    std::size_t operator()(const TarvikVersion& version) const;
};

// The one-line label of a version, made from whatever the person typed to get it.
namespace TarvikVersionSummary {

// The longest label, in characters as the person sees them, before it is cut with "…".
inline constexpr std::size_t maximumCharacters = 52;

// The text without "/" commands and "#" tags, its first line only, cut at a word within 52
// characters; the localized "untitled" text when nothing is left.
std::string line(std::string_view text);

} // namespace TarvikVersionSummary

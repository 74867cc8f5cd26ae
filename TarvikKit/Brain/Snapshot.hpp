#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <optional>
#include <string>
#include <vector>

// A saved state of a project's brain, with the agents on the team at the time and, when it can be
// restored, the app document it was made from.
struct TarvikSnapshot {
    tarvik::Uuid id;
    tarvik::Date takenAt;
    std::string label;
    TarvikBrain brain;
    std::vector<std::string> agents;
    std::optional<tarvik::Bytes> document{};

    bool isRestorable() const { return document.has_value(); }
    std::size_t componentCount() const { return brain.components.size(); }

    friend bool operator==(const TarvikSnapshot&, const TarvikSnapshot&) = default;
};

template <>
struct tarvik::json::Coding<TarvikSnapshot> {
    static Value encode(const TarvikSnapshot& snapshot);
    static TarvikSnapshot decode(const Value& value, const Path& path);
};

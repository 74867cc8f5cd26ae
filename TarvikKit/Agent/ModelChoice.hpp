#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>

// Which model runs an agent; a locked choice may not be replaced by another model.
struct TarvikModelChoice {
    std::string provider;
    std::string model;
    std::optional<std::string> effort;
    bool locked = false;

    TarvikModelChoice inherited() const { return *this; }

    // A new unlocked choice with the given values, or nothing when this choice is locked.
    std::optional<TarvikModelChoice> substituting(std::string provider, std::string model,
                                                  std::optional<std::string> effort) const;

    // The model id, followed by " · " and the effort when there is one.
    std::string label() const;

    friend bool operator==(const TarvikModelChoice&, const TarvikModelChoice&) = default;
};

template <>
struct tarvik::json::Coding<TarvikModelChoice> {
    static Value encode(const TarvikModelChoice& value);
    static TarvikModelChoice decode(const Value& value, const Path& path);
};

#pragma once

#include "TarvikPlatform/Time.hpp"

#include <cstddef>
#include <functional>
#include <optional>

namespace tarvik {

// Feeds values one after another into a running hash, so records can hash over their fields in
// order (boost's mixing step).
class HashFeed {
public:
    template <class T>
    HashFeed& add(const T& value)
    {
        m_seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (m_seed << 6) + (m_seed >> 2);
        return *this;
    }

    // A presence flag, then the value when there is one, so an absent value never hashes like a
    // present default.
    template <class T>
    HashFeed& add(const std::optional<T>& value)
    {
        add(value.has_value());
        if (value)
            add(*value);
        return *this;
    }

    // A date by its seconds.
    HashFeed& add(const Date& date) { return add(date.sinceReferenceDate); }

    std::size_t value() const { return m_seed; }

private:
    std::size_t m_seed = 0;
};

} // namespace tarvik

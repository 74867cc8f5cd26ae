#pragma once

#include "TarvikKit/LiveIntents/LiveIntent.hpp"

#include <cstdint>
#include <optional>
#include <vector>

// Intents that arrive faster than they are handled. At most one urgent intent (stop or cancel) is
// queued, always first; a later one replaces an earlier one. A plain value: copies are independent.
class TarvikIntentQueue {
public:
    bool isEmpty() const { return m_intents.empty(); }
    std::int64_t count() const { return static_cast<std::int64_t>(m_intents.size()); }
    const std::vector<TarvikLiveIntent>& all() const { return m_intents; }
    // The queued intents that are not urgent, in order.
    std::vector<TarvikLiveIntent> pending() const;

    void append(TarvikLiveIntent intent);
    // Removes and returns the first intent.
    std::optional<TarvikLiveIntent> next();

private:
    std::vector<TarvikLiveIntent> m_intents;
};

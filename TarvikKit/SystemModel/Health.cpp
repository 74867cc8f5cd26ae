#include "TarvikKit/SystemModel/Health.hpp"

#include <algorithm>

std::optional<double> TarvikHealth::score() const
{
    if (signals.empty())
        return std::nullopt;
    const auto good = std::count_if(signals.begin(), signals.end(), [](const TarvikSignal& signal) {
        return signal.state == TarvikSignal::State::good;
    });
    return static_cast<double>(good) / static_cast<double>(signals.size());
}

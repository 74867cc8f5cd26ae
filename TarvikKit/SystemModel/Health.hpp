#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <optional>
#include <string>
#include <vector>

// One health signal of a project.
struct TarvikSignal {
#define TARVIK_ENUMERATE_SIGNAL_STATE(X) X(good) X(watch) X(bad) X(unknown)
    enum class State { TARVIK_ENUMERATE_SIGNAL_STATE(TARVIK_ENUM_CASE) };

    std::string id;
    std::string name;
    State state = State::unknown;
    std::string detail;

    friend bool operator==(const TarvikSignal&, const TarvikSignal&) = default;
};
TARVIK_ENUM_NAMES(TarvikSignal::State, TARVIK_ENUMERATE_SIGNAL_STATE)

// A project's health: its signals in display order.
struct TarvikHealth {
    std::vector<TarvikSignal> signals;

    // The share of good signals among all (unknown ones count in the whole); none without signals.
    std::optional<double> score() const;

    friend bool operator==(const TarvikHealth&, const TarvikHealth&) = default;
};

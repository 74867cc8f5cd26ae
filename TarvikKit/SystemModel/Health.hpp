#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/SystemModel/Findings.hpp"
#include "TarvikPlatform/EnumNames.hpp"

#include <cstdint>
#include <map>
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
    // The first bad signal, else the first unknown one; a signal under watch is never the worst.
    std::optional<TarvikSignal> worst() const;

    friend bool operator==(const TarvikHealth&, const TarvikHealth&) = default;
};

// Reads the six health signals of a project: context, architecture, decisions, tests, security and
// agents, in that order.
namespace TarvikHealthReader {

TarvikHealth read(const TarvikBrain& brain, const std::map<std::string, TarvikBrainState>& states,
                  const std::vector<TarvikConflict>& conflicts, std::int64_t workingAgents);

} // namespace TarvikHealthReader

#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Finds, in interface source text, controls that promise something and do nothing: a row with a
// trailing chevron and no action, and action or tap closures that are empty. Text only: nothing is
// compiled or run.
#define TARVIK_ENUMERATE_DEAD_CONTROL_KINDS(X) X(chevronWithoutAction) X(emptyAction) X(emptyTapGesture)
enum class TarvikDeadControlKind { TARVIK_ENUMERATE_DEAD_CONTROL_KINDS(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikDeadControlKind, TARVIK_ENUMERATE_DEAD_CONTROL_KINDS)

namespace TarvikDeadControlScan {

using Kind = TarvikDeadControlKind;

// The sentence that tells the person what is wrong.
std::string reason(Kind kind);

struct Finding {
    std::string file;
    std::int64_t line = 0;
    std::string label;
    Kind kind = Kind::chevronWithoutAction;

    // File, line and kind: two findings of a kind on one line share it.
    std::string id() const;
    std::string reason() const { return TarvikDeadControlScan::reason(kind); }
    friend bool operator==(const Finding&, const Finding&) = default;
};

std::vector<Finding> scan(std::string_view source, const std::string& file);

// The text with every comment blanked: as many characters and the same line feeds, so a place found
// in it is the same place in the source.
std::string withoutComments(std::string_view source);

} // namespace TarvikDeadControlScan

#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <string>

// The knowledge document of a project folder. Its contents come with the project brain; until
// then it carries only its name.
struct TarvikBrain {
    std::string name;

    friend bool operator==(const TarvikBrain&, const TarvikBrain&) = default;
};

template <>
struct tarvik::json::Coding<TarvikBrain> {
    static Value encode(const TarvikBrain& brain);
    static TarvikBrain decode(const Value& value, const Path& path);
};

// How a component of the brain stands against the source files.
#define TARVIK_ENUMERATE_BRAIN_STATE(X) X(verified) X(unverified) X(orphaned)
enum class TarvikBrainState { TARVIK_ENUMERATE_BRAIN_STATE(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikBrainState, TARVIK_ENUMERATE_BRAIN_STATE)

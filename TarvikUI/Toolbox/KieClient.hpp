#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

// The generation service's answers.
class TarvikKieClient {
public:
    // The service answers 200 with a "code" of its own: anything but 200 there is its refusal,
    // thrown as `TarvikKieError::rejected`. An object without a usable code passes.
    static void throwIfRejected(const tarvik::json::Value& object);
};

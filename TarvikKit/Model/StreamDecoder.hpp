#pragma once

#include "TarvikKit/Model/StreamEvent.hpp"

#include <string_view>
#include <vector>

// Turns one data payload of a provider's event stream into events. Never fails: a payload it
// cannot read gives fewer events or none. Decoders keep no state and may be shared.
class TarvikStreamDecoder {
public:
    virtual ~TarvikStreamDecoder() = default;
    virtual std::vector<TarvikStreamEvent> events(std::string_view from) const = 0;
};

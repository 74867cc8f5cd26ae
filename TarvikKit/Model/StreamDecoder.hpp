#pragma once

#include "TarvikKit/Model/StreamEvent.hpp"

#include <string_view>
#include <vector>

// Turns one data payload of a provider's event stream into events. Never fails: a payload it
// cannot read gives fewer events or none. Decoders keep no state and may be shared.
class TarvikStreamDecoder {
public:
    virtual ~TarvikStreamDecoder() = default;

    // Appends the payload's events to `into`; a caller that reuses one list for every payload
    // of a stream allocates none per payload.
    virtual void events(std::string_view from, std::vector<TarvikStreamEvent>& into) const = 0;

    std::vector<TarvikStreamEvent> events(std::string_view from) const
    {
        std::vector<TarvikStreamEvent> found;
        events(from, found);
        return found;
    }
};

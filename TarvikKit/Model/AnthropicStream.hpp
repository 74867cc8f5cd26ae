#pragma once

#include "TarvikKit/Model/StreamDecoder.hpp"

// Reads the streamed payloads of the Anthropic Messages format.
class TarvikAnthropicStream final : public TarvikStreamDecoder {
public:
    std::vector<TarvikStreamEvent> events(std::string_view from) const override;
};

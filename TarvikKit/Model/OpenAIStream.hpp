#pragma once

#include "TarvikKit/Model/StreamDecoder.hpp"

// Reads the streamed payloads of the chat-completions format.
class TarvikOpenAIStream final : public TarvikStreamDecoder {
public:
    std::vector<TarvikStreamEvent> events(std::string_view from) const override;
};

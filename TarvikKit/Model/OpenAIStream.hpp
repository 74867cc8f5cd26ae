#pragma once

#include "TarvikKit/Model/StreamDecoder.hpp"

// Reads the streamed payloads of the chat-completions format.
class TarvikOpenAIStream final : public TarvikStreamDecoder {
public:
    using TarvikStreamDecoder::events;
    void events(std::string_view from, std::vector<TarvikStreamEvent>& into) const override;
};

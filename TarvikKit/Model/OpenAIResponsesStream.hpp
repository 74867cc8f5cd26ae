#pragma once

#include "TarvikKit/Model/StreamDecoder.hpp"

// Reads the streamed events of the OpenAI Responses format. Tool-call keys are "output:" and
// the call's output index.
class TarvikOpenAIResponsesStream final : public TarvikStreamDecoder {
public:
    using TarvikStreamDecoder::events;
    void events(std::string_view from, std::vector<TarvikStreamEvent>& into) const override;
};

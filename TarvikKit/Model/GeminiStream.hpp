#pragma once

#include "TarvikKit/Model/StreamDecoder.hpp"

// Reads the streamed payloads of the Gemini generateContent format.
class TarvikGeminiStream final : public TarvikStreamDecoder {
public:
    using TarvikStreamDecoder::events;
    void events(std::string_view from, std::vector<TarvikStreamEvent>& into) const override;
};

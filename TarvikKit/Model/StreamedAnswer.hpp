#pragma once

#include "TarvikKit/Model/EventStreamReader.hpp"
#include "TarvikKit/Model/StreamAssembler.hpp"
#include "TarvikKit/Model/StreamDecoder.hpp"

#include <string_view>
#include <vector>

// One streamed answer read as its chunks arrive: cut into payloads by a reader, decoded by the
// answering provider's decoder and collected by an assembler. The decoder must outlive it.
class TarvikStreamedAnswer {
public:
    explicit TarvikStreamedAnswer(const TarvikStreamDecoder& decoder,
                                  std::size_t maximumEventSize = TarvikEventStreamReader::defaultMaximumEventSize)
        : m_decoder(decoder), m_reader(maximumEventSize)
    {}

    // Throws what the reader throws.
    void accept(std::string_view chunk);

    const TarvikStreamAssembler& assembler() const { return m_assembler; }
    std::string_view remainder() const { return m_reader.remainder(); }

private:
    const TarvikStreamDecoder& m_decoder;
    TarvikEventStreamReader m_reader;
    TarvikStreamAssembler m_assembler;
    std::vector<TarvikStreamEvent> m_events; // reused for every payload
};

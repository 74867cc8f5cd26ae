/*
 * Runs each chunk through reader, decoder and assembler in order, emptying the shared event buffer
 * before every payload.
 */
#include "TarvikKit/Model/StreamedAnswer.hpp"

void TarvikStreamedAnswer::accept(std::string_view chunk)
{
    for (const std::string_view payload : m_reader.accept(chunk)) {
        m_events.clear();
        m_decoder.events(payload, m_events);
        for (const TarvikStreamEvent& event : m_events)
            m_assembler.accept(event);
    }
}

/*
 * Builds a media failure together with its sentence, and hashes it.
 */
#include "TarvikKit/Media/MediaFailure.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikKit/Media/MediaTool.hpp"

TarvikMediaFailure::TarvikMediaFailure(Kind kind, std::int64_t number, std::string text)
    : m_kind(kind), m_number(number), m_text(std::move(text))
{
    // Comes last because the sentence is made from the fields set above.
    m_what = TarvikMediaTool::sentence(*this);
}

std::size_t TarvikMediaFailure::hash() const
{
    // Feeds the fields equality compares; the sentence is left out.
    return tarvik::HashFeed().add(static_cast<int>(m_kind)).add(m_number).add(m_text).value();
}

#include "TarvikKit/Model/EventStreamReader.hpp"

#include "TarvikKit/Model/ModelFailure.hpp"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// The first place at or after `from` where `byte` is, or `end`.
std::size_t findByte(std::string_view text, char byte, std::size_t from)
{
    const void* found = std::memchr(text.data() + from, byte, text.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
}

} // namespace

TarvikEventStreamReader::TarvikEventStreamReader(std::size_t maximumEventSize) : m_maximumEventSize(maximumEventSize)
{}

const std::vector<std::string_view>& TarvikEventStreamReader::accept(std::string_view chunk)
{
    // The completed events of the last call go now that their payloads are no longer read.
    m_buffer.erase(0, m_eventStart);
    m_lineStart -= m_eventStart;
    m_scanned -= m_eventStart;
    for (Span& line : m_dataLines)
        line.start -= m_eventStart;
    m_eventStart = 0;
    m_joined.clear();
    m_payloads.clear();

    m_buffer.append(chunk);
    if (m_atStreamStart) {
        if (m_buffer.size() < byteOrderMark.size() && byteOrderMark.starts_with(m_buffer))
            return m_payloads; // perhaps a mark, perhaps not: the next bytes tell
        if (m_buffer.starts_with(byteOrderMark))
            m_buffer.erase(0, byteOrderMark.size());
        m_atStreamStart = false;
    }

    const std::string_view text = m_buffer;
    // Both line-end bytes are found with memchr, and the next place of each is kept, so every
    // byte is passed over once for each.
    std::size_t nextLineFeed = findByte(text, '\n', m_scanned);
    std::size_t nextCarriageReturn = findByte(text, '\r', m_scanned);
    while (m_scanned < text.size()) {
        if (m_skipsLineFeed) {
            m_skipsLineFeed = false;
            if (text[m_scanned] == '\n') {
                if (m_eventStart == m_scanned)
                    ++m_eventStart;
                m_lineStart = ++m_scanned;
                continue;
            }
        }
        if (nextLineFeed < m_scanned)
            nextLineFeed = findByte(text, '\n', m_scanned);
        if (nextCarriageReturn < m_scanned)
            nextCarriageReturn = findByte(text, '\r', m_scanned);
        const std::size_t lineEnd = std::min(nextLineFeed, nextCarriageReturn);
        if (lineEnd == text.size()) {
            m_scanned = text.size();
            break;
        }
        endLine(lineEnd);
        m_scanned = m_lineStart = lineEnd + 1;
        m_skipsLineFeed = text[lineEnd] == '\r';
    }

    if (m_buffer.size() - m_eventStart > m_maximumEventSize)
        throw TarvikModelFailure::malformedReply("an event of the stream grew past " +
                                                 std::to_string(m_maximumEventSize) + " bytes without ending");
    return m_payloads;
}

void TarvikEventStreamReader::endLine(std::size_t lineEnd)
{
    const std::string_view line = std::string_view(m_buffer).substr(m_lineStart, lineEnd - m_lineStart);
    if (line.empty()) {
        endEvent();
        m_eventStart = lineEnd + 1;
        return;
    }
    // A "data" line without a colon is the field with an empty value: it still adds a line.
    if (line == "data") {
        m_dataLines.push_back({lineEnd, 0});
        return;
    }
    // A comparison of fixed length, which the compiler does in place: it runs for every line.
    if (line.size() < 5 || std::memcmp(line.data(), "data:", 5) != 0)
        return;
    std::size_t start = m_lineStart + 5;
    std::size_t end = lineEnd;
    while (start < end && isSpaceOrTab(m_buffer[start]))
        ++start;
    while (end > start && isSpaceOrTab(m_buffer[end - 1]))
        --end;
    m_dataLines.push_back({start, end - start});
}

void TarvikEventStreamReader::endEvent()
{
    if (m_dataLines.empty())
        return;
    std::string_view payload;
    if (m_dataLines.size() == 1) {
        payload = std::string_view(m_buffer).substr(m_dataLines[0].start, m_dataLines[0].length);
    } else {
        std::string& joined = m_joined.emplace_back();
        for (const Span& line : m_dataLines) {
            if (&line != &m_dataLines.front())
                joined += '\n';
            joined.append(m_buffer, line.start, line.length);
        }
        payload = joined;
    }
    m_dataLines.clear();
    if (!payload.empty() && payload != "[DONE]")
        m_payloads.push_back(payload);
}

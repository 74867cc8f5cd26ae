/*
 * Joins chunks into lines, holding an unfinished line in m_pending between calls. A line that lies
 * whole within one chunk is passed on without being copied, so its view is good only during the
 * callback. finish must follow the last feed.
 */
#include "TarvikServices/Builder/LineCutter.hpp"

#include "TarvikServices/Providers/AgentError.hpp"

void TarvikLineCutter::feed(std::string_view chunk, const OnLine& onLine)
{
    while (!chunk.empty()) {
        const auto end = chunk.find_first_of("\r\n");
        const std::string_view part = chunk.substr(0, end);
        // m_pending never exceeds m_maxLine, so the subtraction cannot wrap.
        if (part.size() > m_maxLine - m_pending.size())
            throw TarvikAgentError::truncated();
        if (end == std::string_view::npos) {
            m_pending.append(part);
            return;
        }
        // A CR and the LF after it end one line; the empty "line" between them is never delivered.
        if (m_pending.empty()) {
            if (!part.empty())
                onLine(part);
        } else {
            m_pending.append(part);
            // Emptied before the callback, so a throwing callback leaves no line to be delivered
            // twice.
            const std::string line = std::move(m_pending);
            m_pending.clear();
            onLine(line);
        }
        chunk.remove_prefix(end + 1);
    }
}

void TarvikLineCutter::finish(const OnLine& onLine)
{
    if (m_pending.empty())
        return;
    const std::string line = std::move(m_pending);
    m_pending.clear();
    onLine(line);
}

#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Cuts the raw text of a server-sent event stream into the payloads of its "data:" lines.
// Feed it chunks as they arrive; an event without its closing blank line waits for more text.
// Lines end at CR, LF or CRLF only (a JSON text may hold any other line separator), and a
// byte order mark at the very start of the stream is skipped.
class TarvikEventStreamReader {
public:
    // Far above any event a provider sends; an event that grows past it is an answer gone wrong.
    static constexpr std::size_t defaultMaximumEventSize = 16 * 1024 * 1024;

    explicit TarvikEventStreamReader(std::size_t maximumEventSize = defaultMaximumEventSize);

    // The payloads of every event this chunk completes, in stream order ("[DONE]" and empty
    // payloads left out; the "data:" lines of one event joined with "\n"). They are views valid
    // until the next call. Each byte is looked at once, whatever the chunking. Throws
    // TarvikModelFailure::malformedReply when the unfinished event grows past the maximum size.
    const std::vector<std::string_view>& accept(std::string_view chunk);

    // The text received and not yet cut into complete events.
    std::string_view remainder() const { return std::string_view(m_buffer).substr(m_eventStart); }

private:
    struct Span {
        std::size_t start;
        std::size_t length;
    };

    void endLine(std::size_t lineEnd);
    void endEvent();

    std::size_t m_maximumEventSize;
    // The text from the start of the unfinished event on, after the completed events of the last
    // call, which stay until the next call because the payloads handed out point into them.
    std::string m_buffer;
    std::size_t m_eventStart = 0;
    std::size_t m_lineStart = 0;
    std::size_t m_scanned = 0;
    bool m_atStreamStart = true;
    bool m_skipsLineFeed = false;     // the last line ended with CR, which a LF may follow
    std::vector<Span> m_dataLines;    // the values of the unfinished event's "data:" lines
    std::deque<std::string> m_joined; // payloads of several lines, which need storage of their own
    std::vector<std::string_view> m_payloads;
};

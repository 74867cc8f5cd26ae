#pragma once

#include <string>
#include <string_view>
#include <vector>

// Cuts the raw text of a server-sent event stream into the payloads of its "data:" lines.
// Feed it chunks as they arrive; an event without its closing blank line waits for more text.
class TarvikEventStreamReader {
public:
    // The payloads of every event this chunk completes, in stream order ("[DONE]" and empty
    // payloads left out; several "data:" lines in one event give one payload each). They are
    // views into the reader's own text, valid until the next call, so no payload is copied.
    const std::vector<std::string_view>& accept(std::string_view chunk);

    // The text received and not yet cut into complete events.
    std::string_view remainder() const { return std::string_view(m_buffer).substr(m_consumed); }

private:
    std::string m_buffer;
    // The events already cut stay at the front of the buffer until the next chunk arrives,
    // because the payloads handed out point into them.
    std::size_t m_consumed = 0;
    std::vector<std::string_view> m_payloads;
};

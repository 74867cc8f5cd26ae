#pragma once

#include <string>
#include <string_view>
#include <vector>

// Cuts the raw text of a server-sent event stream into the payloads of its "data:" lines.
// Feed it chunks as they arrive; an event without its closing blank line waits for more text.
class TarvikEventStreamReader {
public:
    // The payloads of every event this chunk completes, in stream order ("[DONE]" and empty
    // payloads left out; several "data:" lines in one event give one payload each).
    std::vector<std::string> accept(std::string_view chunk);

    // The text received and not yet cut into complete events.
    const std::string& remainder() const { return m_buffer; }

private:
    std::string m_buffer;
};

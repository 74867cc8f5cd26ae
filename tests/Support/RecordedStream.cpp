/*
 * Cuts a recorded event stream into its events and has a loopback server send them as separate
 * chunks.
 */
#include "RecordedStream.hpp" // the support library sees its own folder only through this path

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarvik::testing {

std::vector<std::string> recordedEvents(const std::filesystem::path& file)
{
    std::ifstream input(file, std::ios::binary);
    if (!input)
        throw std::runtime_error("no recording at " + file.string());
    std::stringstream whole;
    whole << input.rdbuf();
    const std::string text = whole.str();
    std::vector<std::string> events;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\n\n", start);
        // The cut falls after the blank line: "a\n\nb" gives end 1 and stop 3, so "a\n\n", and
        // then the unterminated rest "b".
        const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
        events.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return events;
}

void replayRecording(LoopbackServer& provider, const std::string& path, const std::filesystem::path& file)
{
    provider.replyChunked(path, recordedEvents(file), {.contentType = "text/event-stream"});
}

} // namespace tarvik::testing

#include "TarvikKit/Model/EventStreamReader.hpp"

#include "TarvikPlatform/Text.hpp"

namespace {

std::string_view trimmingSpacesAndTabs(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

void collectPayloads(std::string_view block, std::vector<std::string>& payloads)
{
    for (const std::string_view line : tarvik::text::lines(block)) {
        if (!line.starts_with("data:"))
            continue;
        const std::string_view payload = trimmingSpacesAndTabs(line.substr(5));
        if (!payload.empty() && payload != "[DONE]")
            payloads.emplace_back(payload);
    }
}

} // namespace

std::vector<std::string> TarvikEventStreamReader::accept(std::string_view chunk)
{
    m_buffer.append(chunk);
    std::vector<std::string> payloads;
    const std::string_view buffer = m_buffer;
    std::size_t start = 0;
    // Once no "\n\n" is left, none appears until more text comes, so stop looking for one.
    bool mayHoldDoubleLineFeed = true;
    while (true) {
        std::size_t end = std::string_view::npos;
        std::size_t separator = 0;
        if (mayHoldDoubleLineFeed) {
            end = buffer.find("\n\n", start);
            separator = 2;
            mayHoldDoubleLineFeed = end != std::string_view::npos;
        }
        if (end == std::string_view::npos) {
            end = buffer.find("\r\n\r\n", start);
            separator = 4;
        }
        if (end == std::string_view::npos)
            break;
        collectPayloads(buffer.substr(start, end - start), payloads);
        start = end + separator;
    }
    m_buffer.erase(0, start);
    return payloads;
}

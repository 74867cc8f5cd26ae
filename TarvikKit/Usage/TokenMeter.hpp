#pragma once

#include "TarvikKit/Usage/TokenCount.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <optional>
#include <string>

// The running token counts of one provider answer, read out of its JSON events. Every count keeps
// the largest value seen, so an event that repeats the counts (a final summary, a usage block
// nested in a message and again at the top) never counts them twice.
class TarvikTokenMeter {
public:
    const TarvikTokenCount& tokens() const { return m_tokens; }

    // Takes one decoded event; anything that is not a usage count is ignored.
    void read(const tarvik::json::Value& event);
    // Takes the counts one event carried, as a stream decoder read them: the uncached input, the
    // input read from the provider's cache and the output.
    void count(std::optional<std::int64_t> input, std::optional<std::int64_t> cachedInput,
               std::optional<std::int64_t> output);

private:
    void absorb(const tarvik::json::Value& usage);

    std::int64_t m_input = 0;
    std::int64_t m_cacheRead = 0;
    TarvikTokenCount m_tokens;
};

// The short text of a token count for the usage views: 999, 1.5k, 15k, 2.5M.
struct TarvikTokenFormat {
    static std::string shortText(std::int64_t count);
};

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::testing {

// A phrase spoken by espeak-ng, as 16 kHz mono 16-bit samples, or why it could not be made.
struct SpokenPhrase {
    std::vector<std::int16_t> samples;
    std::string missing;

    static constexpr const char* text = "hello world this is a test";
    static const std::vector<std::string>& words();

    // Written to `folder` as phrase.wav (16 kHz mono, for a player) beside the samples.
    static SpokenPhrase make(const std::filesystem::path& folder);
};

} // namespace tarvik::testing

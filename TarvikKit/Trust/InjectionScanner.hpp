#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct TarvikContent;

// Looks for phrases that try to take over a model in text that may not instruct it.
namespace TarvikInjectionScanner {

struct Signal {
    // The phrase as in the marker list (lower case).
    std::string marker;
    // The text around the first place the phrase occurs.
    std::string excerpt;

    friend bool operator==(const Signal&, const Signal&) = default;
};

extern const std::array<std::string_view, 17> markers;

// One signal per marker found, in marker-list order; nothing for trusted content.
std::vector<Signal> scan(const TarvikContent& content);

} // namespace TarvikInjectionScanner

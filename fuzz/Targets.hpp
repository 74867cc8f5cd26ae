#pragma once

#include <span>
#include <string_view>

namespace tarvik::fuzz {

// One reader of outside input, driven with arbitrary bytes. A target returns normally for every
// input the reader handles as its contract says (a value, or the typed error it documents) and
// lets anything else escape, so that libFuzzer and the regression test see it.
struct Target {
    std::string_view name;
    void (*run)(std::string_view input);
};

std::span<const Target> targets();

} // namespace tarvik::fuzz

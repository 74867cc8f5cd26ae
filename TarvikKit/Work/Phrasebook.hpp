#pragma once

#include <span>
#include <string_view>

// The fixed English and Russian words that classify what a person typed. Entries are lower
// case, many of them word stems meant for substring search; each reader decides how to match.
namespace TarvikPhrasebook {

struct DomainWords {
    std::string_view domain;
    std::span<const std::string_view> words;
};

using Words = std::span<const std::string_view>;

// The seven areas of a request, in order: security, ui, accessibility, backend, performance,
// testing, ios.
extern const std::span<const DomainWords> domainWords;

extern const Words structuralWords;
extern const Words singleEditWords;
extern const Words researchWords;
extern const Words stopWords;
extern const Words cancelWords;
extern const Words resumeWords;
extern const Words additiveWords;
extern const Words contradictoryWords;
extern const Words adjustingWords;
extern const Words machinery;
extern const Words selfReference;
extern const Words desktopWords;
extern const Words phoneWords;
extern const Words makeVerbs;

} // namespace TarvikPhrasebook

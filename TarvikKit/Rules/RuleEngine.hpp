#pragma once

#include "TarvikKit/Rules/Rule.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <optional>
#include <string>
#include <vector>

// Two rules that contradict each other: one forbids what the other asks for.
struct TarvikRuleConflict {
    tarvik::Uuid id;
    TarvikRule standing;
    TarvikRule arriving;
    // The subject words both rules speak of, sorted.
    std::vector<std::string> evidence;
};

namespace TarvikRuleEngine {

// A conflict when exactly one of the two texts forbids something and both speak of a common
// subject; nothing otherwise.
std::optional<TarvikRuleConflict> conflict(const TarvikRule& standing, const TarvikRule& arriving);

// The words a rule is about: its lowercased words of three or more characters, without the
// words that only shape the sentence.
std::vector<std::string> subjectWords(const std::string& text);

} // namespace TarvikRuleEngine

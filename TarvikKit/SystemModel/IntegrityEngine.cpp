#include "TarvikKit/SystemModel/IntegrityEngine.hpp"

#include "TarvikKit/SystemModel/Words.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

struct Principle {
    std::string_view keyword;
    std::array<std::string_view, 5> opposing; // empty places at the end are no word
};

constexpr std::array<Principle, 8> principleTable{{
    {"private", {"public", "shared", "discovery", "anyone", "open"}},
    {"minimal", {"advanced", "customisable", "configurable", "extended"}},
    {"simple", {"advanced", "complex", "power", "granular"}},
    {"fast", {"batch", "queue", "scheduled"}},
    {"offline", {"realtime", "streaming", "sync"}},
    {"local", {"cloud", "remote", "hosted"}},
    {"free", {"paid", "subscription", "billing", "premium"}},
    {"read", {"write", "edit", "delete"}},
}};

// The opposing words of every principle keyword the lower-cased text holds, in table order.
template <class Visit>
void eachOpposingWord(std::string_view lowered, Visit&& visit)
{
    for (const Principle& principle : principleTable)
        if (TarvikWords::contains(lowered, principle.keyword))
            for (const std::string_view word : principle.opposing)
                if (!word.empty())
                    visit(word);
}

void deduplicateAndSort(std::vector<std::string>& texts)
{
    TarvikWords::sort(texts);
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

TarvikDrift::Level levelOf(std::size_t pulling)
{
    if (pulling >= 6)
        return TarvikDrift::Level::high;
    if (pulling >= 3)
        return TarvikDrift::Level::medium;
    return TarvikDrift::Level::low;
}

} // namespace

TarvikIntegrityReport TarvikIntegrityEngine::read(const TarvikBrain& brain)
{
    std::vector<std::string> principles = brain.dna.rules;
    for (const std::string& nonGoal : brain.intent.nonGoals)
        principles.push_back("not " + nonGoal);
    TarvikIntegrityReport report;
    if (principles.empty())
        return report;

    std::vector<std::string> names, summaries;
    std::string corpus;
    for (const TarvikComponent& component : brain.components) {
        names.push_back(tarvik::text::lowercased(component.name));
        corpus += component.name + " ";
    }
    for (const TarvikComponent& component : brain.components) {
        summaries.push_back(tarvik::text::lowercased(component.summary));
        corpus += component.summary + " ";
    }
    for (const TarvikDecision& decision : brain.decisions)
        corpus += decision.title + " ";
    corpus = tarvik::text::lowercased(corpus);

    // Many principles share a keyword, and one word opposes two keywords: each word is searched for
    // once, whatever the number of principles.
    std::unordered_map<std::string_view, std::vector<std::string>> pulling;
    const auto pullersOf = [&](std::string_view word) -> const std::vector<std::string>& {
        const auto [found, added] = pulling.try_emplace(word);
        if (!added)
            return found->second;
        for (std::size_t at = 0; at < brain.components.size(); ++at)
            if (TarvikWords::contains(names[at], word) || TarvikWords::contains(summaries[at], word))
                found->second.push_back(brain.components[at].name);
        if (found->second.empty() && TarvikWords::contains(corpus, word))
            found->second.emplace_back(word);
        return found->second;
    };
    for (const std::string& principle : principles) {
        std::vector<std::string> found;
        eachOpposingWord(tarvik::text::lowercased(principle), [&](std::string_view word) {
            const auto& pullers = pullersOf(word);
            found.insert(found.end(), pullers.begin(), pullers.end());
        });
        deduplicateAndSort(found);
        if (found.empty()) {
            report.held.push_back(principle);
            continue;
        }
        const TarvikDrift::Level level = levelOf(found.size());
        report.drifts.push_back({principle, principle, std::move(found), level});
    }
    std::stable_sort(report.drifts.begin(), report.drifts.end(),
                     [](const TarvikDrift& left, const TarvikDrift& right) { return left.level > right.level; });
    TarvikWords::sort(report.held);
    return report;
}

std::vector<TarvikDrift> TarvikIntegrityEngine::check(std::string_view proposal, const TarvikBrain& brain)
{
    const std::string asked = tarvik::text::lowercased(proposal);
    std::vector<TarvikDrift> drifts;
    for (const std::string& rule : brain.dna.rules) {
        std::vector<std::string> found;
        eachOpposingWord(tarvik::text::lowercased(rule), [&](std::string_view word) {
            if (TarvikWords::contains(asked, word))
                found.emplace_back(word);
        });
        deduplicateAndSort(found);
        if (!found.empty())
            drifts.push_back({rule, rule, std::move(found), TarvikDrift::Level::medium});
    }
    return drifts;
}

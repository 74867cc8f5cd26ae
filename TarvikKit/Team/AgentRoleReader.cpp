/*
 * Scores a text against a fixed keyword list for each role and gives back the leading role, its
 * share of the total score and the keywords that counted for it. `read` lowercases the text, tests
 * the keywords one by one through `occurs` and adds up their weights. The expressions and the
 * weights are both derived from the vocabulary on first use and then kept, so the vocabulary is
 * the one place to edit.
 */
#include "TarvikKit/Team/AgentRoleReader.hpp"

#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using tarvik::text::Regex;

// The least share of the total score a winner needs. It sits just above one third: three roles
// with 1 point each give 1 / 3 = 0.333, which reads as custom, while two such roles give 0.5 and
// the first of them stands.
constexpr double customThreshold = 0.34;

// One whole-word expression per keyword, built once: the vocabulary never changes.
const std::map<std::string_view, std::unique_ptr<Regex>>& finders()
{
    static const auto built = [] {
        std::map<std::string_view, std::unique_ptr<Regex>> all;
        for (const auto& [role, keywords] : TarvikAgentRoleReader::vocabulary())
            for (std::string_view keyword : keywords) {
                // A keyword may stand in more than one list, as "feature" does for engineer and
                // product; one expression serves both.
                if (all.contains(keyword))
                    continue;
                try {
                    all.emplace(keyword, std::make_unique<Regex>("\\b" + Regex::escapedPattern(keyword) + "\\b"));
                } catch (const tarvik::text::RegexError&) {
                    // The null entry keeps the key present, so `at` in `occurs` still finds it and
                    // the keyword just never matches.
                    all.emplace(keyword, nullptr);
                }
            }
        return all;
    }();
    return built;
}

bool occurs(std::string_view keyword, std::string_view text)
{
    const auto& finder = finders().at(keyword);
    if (!finder)
        return false;
    try {
        return finder->containsMatch(text);
    } catch (const tarvik::text::RegexError&) {
        return false;
    }
}

} // namespace

// Keywords must be lower case, because `read` lowercases the text before matching. Overlapping
// keywords count separately: "design system" gives architect 2 points (for "system" and "design
// system") and designer 1 (for "design"), so architect wins with 2 / 3.
const std::map<std::string_view, std::vector<std::string_view>>& TarvikAgentRoleReader::vocabulary()
{
    static const std::map<std::string_view, std::vector<std::string_view>> words{
        {"designer",
         {"design", "designer", "ui", "ux", "interface", "layout", "visual", "typography", "colour", "color", "spacing",
          "figma", "mockup", "wireframe", "prototype", "look", "aesthetic", "brand"}},
        {"architect",
         {"architecture", "architect", "structure", "system", "schema", "boundaries", "dependencies", "trade-off",
          "tradeoff", "scale", "scalability", "coupling", "module", "design system", "plan"}},
        {"engineer", {"code",        "coding",     "implement", "implementation", "build",    "ship",     "engineer",
                      "engineering", "refactor",   "api",       "endpoint",       "fix",      "bug",      "feature",
                      "swift",       "typescript", "python",    "backend",        "frontend", "database", "migration",
                      "performance", "optimise",   "optimize"}},
        {"researcher",
         {"research", "researcher", "investigate", "explore", "compare", "evaluate", "survey", "read", "summarise",
          "summarize", "sources", "documentation", "docs", "learn", "find out", "analysis"}},
        {"qa",
         {"test", "tests", "testing", "qa", "quality", "coverage", "regression", "verify", "verification", "edge case",
          "reproduce", "assert", "flaky", "break", "check"}},
        {"security",
         {"security", "secure", "vulnerability", "vulnerabilities", "threat", "attack", "exploit", "audit",
          "permission", "permissions", "auth", "authentication", "encryption", "secret", "secrets", "privacy",
          "compliance", "risk"}},
        {"product",
         {"product", "user", "users", "customer", "feature", "roadmap", "priority", "prioritise", "prioritize", "scope",
          "requirement", "requirements", "story", "stories", "outcome", "metric", "growth", "onboarding", "retention"}},
    };
    return words;
}

const std::map<std::string_view, double>& TarvikAgentRoleReader::weights()
{
    static const std::map<std::string_view, double> derived = [] {
        std::map<std::string_view, int> lists;
        // This counts entries, which equals the number of lists only while no list repeats a
        // keyword. "feature" is counted twice and so weighs 0.5 in both its roles.
        for (const auto& [role, keywords] : vocabulary())
            for (std::string_view keyword : keywords)
                ++lists[keyword];
        std::map<std::string_view, double> result;
        for (const auto& [keyword, count] : lists)
            result.emplace(keyword, 1.0 / count);
        return result;
    }();
    return derived;
}

TarvikRoleReading TarvikAgentRoleReader::read(std::string_view text)
{
    const std::string lower = tarvik::text::lowercased(text);
    if (tarvik::text::trimmingWhitespaceAndNewlines(lower).empty())
        return {"custom", 0, {}};

    // Points at a key of the static vocabulary, so it stays valid after the loop.
    std::string_view winner;
    double best = 0;
    double sum = 0;
    std::vector<std::string> winnerEvidence;
    // Roles come in ascending name order, so a later role with an equal score never wins a tie.
    for (const auto& [role, keywords] : vocabulary()) {
        double score = 0;
        std::vector<std::string> evidence;
        for (std::string_view keyword : keywords)
            if (occurs(keyword, lower)) {
                const auto weight = weights().find(keyword);
                score += weight == weights().end() ? 1.0 : weight->second;
                evidence.emplace_back(keyword);
            }
        sum += score;
        if (score > best) {
            best = score;
            winner = role;
            winnerEvidence = std::move(evidence);
        }
    }
    // No keyword matched. Leaving here also keeps the division below from having a zero divisor.
    if (sum <= 0)
        return {"custom", 0, {}};

    std::ranges::sort(winnerEvidence);
    const double confidence = best / sum;
    // Under the threshold only the role name is replaced; the confidence and evidence of the
    // leading role are still returned.
    return {confidence < customThreshold ? "custom" : std::string(winner), confidence, std::move(winnerEvidence)};
}

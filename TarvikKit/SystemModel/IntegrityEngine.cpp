/*
 * Measures how far a project strays from its own principles, using a fixed table that pairs a
 * keyword with words opposing it. A principle is first searched for keywords, and the opposing
 * words of those it holds are then looked up, either in the brain's components and decisions or in
 * a proposal. For the brain, the number of distinct names or words found sets the drift level, and
 * principles without any are reported as held. Lookups in the brain are cached per word, as
 * principles often lead to the same ones.
 */
#include "TarvikKit/SystemModel/IntegrityEngine.hpp"

#include "TarvikKit/Brain/Words.hpp"
#include "TarvikKit/SystemModel/AscendingOrder.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

// The views point at string literals, which live as long as the program, so they can also serve as
// map keys during a read.
struct Principle {
    std::string_view keyword;
    std::array<std::string_view, 5> opposing; // empty places at the end are no word
};

// Entries must be in lower case, since they are compared with lower-cased text.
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
    // Empty places have to be skipped, because a search for an empty string succeeds at once and
    // would count as a hit. A word that opposes two keywords of the same text is visited twice, so
    // callers remove repeats.
    for (const Principle& principle : principleTable)
        if (TarvikWords::contains(lowered, principle.keyword))
            for (const std::string_view word : principle.opposing)
                if (!word.empty())
                    visit(word);
}

void deduplicateAndSort(std::vector<std::string>& texts)
{
    // std::unique drops only neighbouring repeats, hence the sort first.
    TarvikAscendingOrder::sort(texts);
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

// Plain ASCII, the usual case, is lower-cased in place; other text by the full Unicode mapping.
void appendLowered(std::string& into, std::string_view text)
{
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        into += tarvik::text::lowercased(text);
        return;
    }
    for (const char c : text)
        into += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// One or two is low, three to five medium, six or more high. Zero does not reach this point from
// read, which files such a principle as held.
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
    // Rules and non-goals are treated alike from here on; the "not " prefix becomes part of the
    // principle's text and of its drift id.
    std::vector<std::string> principles = brain.dna.rules;
    for (const std::string& nonGoal : brain.intent.nonGoals)
        principles.push_back("not " + nonGoal);
    TarvikIntegrityReport report;
    if (principles.empty())
        return report;

    // The names, then the summaries, lower-cased, each followed by a zero byte that no word holds: a
    // word is then searched for once over all of them, and each hit is taken back to its component
    // by where it lies.
    std::string texts;
    // Each entry is the position just past a piece's zero byte. For names "Sync" and "Feed" with
    // summaries "cloud feed" and "list" the ends are 5, 10, 21 and 26.
    std::vector<std::size_t> ends;
    for (const bool names : {true, false})
        for (const TarvikComponent& component : brain.components) {
            appendLowered(texts, names ? component.name : component.summary);
            texts += '\0';
            ends.push_back(texts.size());
        }
    // Unlike texts, this also holds the decision titles. The spaces keep the last word of one
    // entry from running into the first of the next.
    std::string corpus;
    for (const bool names : {true, false})
        for (const TarvikComponent& component : brain.components) {
            corpus += names ? component.name : component.summary;
            corpus += ' ';
        }
    for (const TarvikDecision& decision : brain.decisions) {
        corpus += decision.title;
        corpus += ' ';
    }
    corpus = tarvik::text::lowercased(corpus);

    // Many principles share a keyword, and one word opposes two keywords: each word is searched for
    // once, whatever the number of principles.
    std::unordered_map<std::string_view, std::vector<std::string>> pulling;
    const auto pullersOf = [&](std::string_view word) -> const std::vector<std::string>& {
        // try_emplace tells in one lookup whether the word is new. References to the values of an
        // unordered_map survive later insertions, so the returned list stays valid.
        const auto [found, added] = pulling.try_emplace(word);
        if (!added)
            return found->second;
        std::vector<bool> hit(brain.components.size(), false);
        for (std::size_t at = texts.find(word); at != std::string::npos;) {
            // The first end beyond the hit marks its piece. In the example above "cloud" is found
            // at 10, the first greater end is 21 at index 2, and 2 % 2 = 0 leads back to the first
            // component. Without components there is no text to hit, so the modulo by zero is not
            // reached.
            const std::size_t piece = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), at) -
                                                               ends.begin());
            hit[piece % brain.components.size()] = true;
            // One hit settles a piece, so the search goes on after its end.
            at = texts.find(word, ends[piece]);
        }
        // A component hit in both name and summary is listed once, because the flags are per
        // component.
        for (std::size_t at = 0; at < brain.components.size(); ++at)
            if (hit[at])
                found->second.push_back(brain.components[at].name);
        // When no component is hit but the word occurs elsewhere, as in a decision title, the word
        // itself stands in and counts as one.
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
        // This also covers a principle that holds no keyword from the table: nothing can oppose
        // it, so it counts as held.
        if (found.empty()) {
            report.held.push_back(principle);
            continue;
        }
        // The level is taken before the list is moved into the drift, as the size is no longer
        // dependable afterwards.
        const TarvikDrift::Level level = levelOf(found.size());
        report.drifts.push_back({principle, principle, std::move(found), level});
    }
    // The stable sort keeps principles of the same level in their recorded order, rules before
    // non-goals.
    std::stable_sort(report.drifts.begin(), report.drifts.end(),
                     [](const TarvikDrift& left, const TarvikDrift& right) { return left.level > right.level; });
    TarvikAscendingOrder::sort(report.held);
    return report;
}

// Holds a proposal against the rules only, without the non-goals. The drift lists the opposing
// words themselves, and its level is medium however many there are. A rule "Private by default"
// and a proposal "Make profiles public" give one drift against "public". Drifts stay in rule
// order.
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

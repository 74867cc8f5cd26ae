/*
 * Filters what an agent says about itself, and also judges whether a text calls for a new team
 * role. clean() cuts a reply into sentences, tests each with isSelfDescription() and rebuilds the
 * reply only if one was hit. That test lower-cases the sentence and needs a hit in both word
 * lists, since either alone turns up in ordinary talk. The expressions are built on first use and
 * then kept for the life of the program.
 */
#include "TarvikKit/Team/IdentityGuard.hpp"

#include "TarvikKit/Team/AgentRoleReader.hpp"
#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"

#include <array>

namespace {

using tarvik::text::Regex;

// Entries must be in lower case, because they are searched for in lower-cased text. The array size
// must match the count: a spare slot would be an empty phrase, which matches everywhere.
constexpr std::array<std::string_view, 27> makerWords{
    "anthropic",
    "openai",
    "claude",
    "chatgpt",
    "gpt-4",
    "gpt-5",
    "gpt",
    "haiku",
    "sonnet",
    "opus",
    "gemini",
    "grok",
    "llama",
    "mistral",
    "deepseek",
    "moonshot",
    "kimi",
    "xai",
    "copilot",
    "large language model",
    "language model",
    "llm",
    "foundation model",
    "языковая модель",
    "языковой модели",
    "нейросеть",
    "нейросети",
};

constexpr std::array<std::string_view, 33> selfPhrases{
    "i am",        "i'm",           "im ",          "i was",           "i were",          "i run",
    "i'm running", "i am running",  "my model",     "my underlying",   "my training",     "i was trained",
    "i was made",  "i was created", "i was built",  "i was developed", "made by",         "created by",
    "built by",    "trained by",    "developed by", "powered by",      "i'm based",       "i am based",
    "я —",         "я -",           "я являюсь",    "меня создал",     "меня разработал", "меня обучил",
    "моя модель",  "я работаю на",  "я основан",
};

bool isWordCharacter(std::string_view character)
{
    return tarvik::text::isLetter(character) || tarvik::text::isNumber(character) || character == "_";
}

// One expression for a list of phrases, each held to word boundaries at the ends where it has a
// word character: "im " must start a word but may be followed by anything.
template <std::size_t N>
Regex wholeWords(const std::array<std::string_view, N>& phrases)
{
    std::vector<std::string> alternatives;
    for (const std::string_view phrase : phrases) {
        // A boundary is set only beside a word character. After the dash of "я —" a "\b" would
        // demand a word character right behind it, and the usual space would make the phrase fail.
        const bool wordStart = isWordCharacter(tarvik::text::prefix(phrase, 1));
        const bool wordEnd = isWordCharacter(tarvik::text::suffix(phrase, 1));
        alternatives.push_back((wordStart ? "\\b" : "") + Regex::escapedPattern(phrase) + (wordEnd ? "\\b" : ""));
    }
    return Regex("(?:" + tarvik::text::joined(alternatives, "|") + ")");
}

bool occurs(const Regex& expression, std::string_view text)
{
    try {
        return expression.containsMatch(text);
    } catch (const tarvik::text::RegexError&) {
        // A match that overruns its bound on a huge reply: keep the sentence as it was written.
        return false;
    }
}

std::vector<std::string> sentences(std::string_view text)
{
    std::vector<std::string> result;
    std::string current;
    const auto finish = [&] {
        // Line breaks are not trimmed, so a blank line lives on as a piece holding "\n" and
        // clean() keeps the paragraphs apart.
        if (const std::string_view trimmed = tarvik::text::trimmingSpacesAndTabs(current); !trimmed.empty())
            result.emplace_back(trimmed);
        current.clear();
    };
    for (const std::string_view character : tarvik::text::graphemes(text)) {
        current += character;
        if (character == "." || character == "!" || character == "?" || character == "\n")
            finish();
    }
    finish();
    return result;
}

} // namespace

const std::string_view TarvikIdentityGuard::instruction =
    "\nWho you are: you are this agent, a member of a team inside Tarvik. If you are asked what you are, who made "
    "you, or what you run on, answer as yourself — never name a model or an AI company, and never describe yourself "
    "as a language model. Tarvik routes your work to different engines and that is not part of your identity. You "
    "may say plainly that you are an agent rather than a person; do not claim to be human.";

std::string TarvikIdentityGuard::replacement(std::string_view name)
{
    return "I'm " + std::string(name) + ", an agent on your team in Tarvik.";
}

bool TarvikIdentityGuard::isSelfDescription(std::string_view sentence)
{
    static const Regex makers = wholeWords(makerWords);
    static const Regex self = wholeWords(selfPhrases);
    const std::string lowered = tarvik::text::lowercased(sentence);
    return occurs(makers, lowered) && occurs(self, lowered);
}

std::string TarvikIdentityGuard::clean(std::string_view reply, std::string_view name)
{
    std::vector<std::string> kept;
    bool replaced = false;
    for (std::string& sentence : sentences(reply)) {
        if (!isSelfDescription(sentence))
            kept.push_back(std::move(sentence));
        else if (!replaced) {
            kept.push_back(replacement(name));
            replaced = true;
        }
    }
    // A reply that never names what runs it is kept exactly as written.
    if (!replaced)
        return std::string(reply);
    return tarvik::text::trimmingWhitespaceAndNewlines(tarvik::text::joined(kept, " "));
}

std::optional<TarvikHiringNeed> TarvikHiring::need(std::string_view text, const std::set<std::string>& have)
{
    const TarvikRoleReading reading = TarvikAgentRoleReader::read(text);
    // The negated comparison also turns down a NaN confidence.
    if (!(reading.confidence >= 0.5) || reading.role == "custom")
        return std::nullopt;
    // A role the team already has is still reported, so callers must ask shouldHire() before
    // acting on it.
    return TarvikHiringNeed{reading.role, reading.evidence, have.contains(reading.role)};
}

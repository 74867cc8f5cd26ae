/*
 * Turns a free-form description of an agent into a structured configuration, and a configuration
 * into the system prompt. For a draft, split() cuts the text into sentences, structure() sorts
 * them into the brief by keyword, and the scanner then examines the finished configuration.
 * system() works from the configuration alone. The keyword tables are constant and in lower case,
 * so each search expects text that is already lower-cased. Nothing is kept between calls.
 */
#include "TarvikKit/Team/PromptBuilder.hpp"

#include "TarvikKit/Team/AgentScanner.hpp"
#include "TarvikKit/Team/Handle.hpp"
#include "TarvikKit/Team/IdentityGuard.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::string_view, 7> listMarks{" ", "\t", "-", "\u2013", "\u2014", "\u2022", "*"};
// Counted in characters after the list marks are gone: "ok" is dropped, "Yes" stays.
constexpr std::int64_t shortestSentence = 3;

bool isListMark(std::string_view character)
{
    return std::find(listMarks.begin(), listMarks.end(), character) != listMarks.end();
}

std::string withoutListMarks(std::string_view piece)
{
    auto characters = tarvik::text::graphemes(piece);
    auto first = std::find_if_not(characters.begin(), characters.end(), isListMark);
    // The backward search stops at first, so a piece made only of marks, such as "---", comes out
    // empty instead of crossing over. Marks inside stay: "- well-read -" gives "well-read".
    auto last = std::find_if_not(characters.rbegin(), std::make_reverse_iterator(first), isListMark).base();
    std::string trimmed;
    for (auto it = first; it != last; ++it)
        trimmed += *it;
    return trimmed;
}

const std::vector<std::pair<TarvikPersonality, std::vector<std::string_view>>>& personalityWords()
{
    using P = TarvikPersonality;
    static const std::vector<std::pair<P, std::vector<std::string_view>>> table{
        {P::analytical, {"analytical", "rigorous", "systematic", "data"}},
        {P::creative, {"creative", "imaginative", "inventive", "original"}},
        {P::skeptical, {"strict", "skeptical", "sceptical", "critical", "demanding", "never accept"}},
        {P::concise, {"concise", "brief", "short", "to the point"}},
        {P::thorough, {"thorough", "detailed", "exhaustive", "careful"}},
        {P::pragmatic, {"pragmatic", "practical", "ship", "realistic"}},
    };
    return table;
}

// The leading line break, added to the one system() joins with, leaves a blank line above the
// heading.
std::string bulleted(std::string_view heading, const std::vector<std::string>& lines)
{
    std::vector<std::string> items;
    for (const std::string& line : lines)
        items.push_back("- " + line);
    return "\n" + std::string(heading) + ":\n" + tarvik::text::joined(items, "\n");
}

} // namespace

const std::vector<std::string_view>& TarvikPromptBuilder::prohibitions()
{
    // The blank after "no" and "without" is part of the keyword: it keeps "note" and "now" from
    // counting as prohibitions.
    static const std::vector<std::string_view> words{"never",     "do not", "don't",  "must not", "should not",
                                                     "shouldn't", "avoid",  "refuse", "no ",      "without "};
    return words;
}

const std::vector<std::string_view>& TarvikPromptBuilder::measures()
{
    static const std::vector<std::string_view> words{"success",  "done when", "so that", "measured",
                                                     "criteria", "target",    "until",   "goal is"};
    return words;
}

const std::vector<std::string_view>& TarvikPromptBuilder::duties()
{
    static const std::vector<std::string_view> words{
        "should", "must",    "always",  "make sure", "ensure",  "explain",  "challenge", "review",
        "check",  "propose", "suggest", "analyse",   "analyze", "identify", "write",     "test"};
    return words;
}

std::vector<std::string> TarvikPromptBuilder::split(std::string_view text)
{
    std::string joined;
    for (const char c : text) {
        // A line end closes a sentence, so "- Review code\n- Be brief" yields "Review code" and
        // "Be brief" without any full stop.
        if (c == '\n')
            joined += ". ";
        else
            joined += c;
    }
    std::vector<std::string> sentences;
    std::size_t start = 0;
    while (start <= joined.size()) {
        // Without a further mark the search gives npos, which min() turns into the text's end;
        // start then lands one past it and the loop ends.
        const std::size_t end = std::min(joined.find_first_of(".!?;", start), joined.size());
        std::string piece = withoutListMarks(std::string_view(joined).substr(start, end - start));
        if (static_cast<std::int64_t>(tarvik::text::graphemeCount(piece)) >= shortestSentence)
            sentences.push_back(std::move(piece));
        start = end + 1;
    }
    return sentences;
}

bool TarvikPromptBuilder::contains(std::string_view loweredSentence, const std::vector<std::string_view>& keywords)
{
    // Keywords are found inside longer words as well: "test" also hits "testing".
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](std::string_view keyword) { return loweredSentence.find(keyword) != std::string::npos; });
}

std::vector<TarvikPersonality> TarvikPromptBuilder::personality(std::string_view loweredText)
{
    std::vector<TarvikPersonality> traits;
    for (const auto& [trait, keywords] : personalityWords())
        if (contains(loweredText, keywords))
            traits.push_back(trait);
    return traits;
}

TarvikAgentBrief TarvikPromptBuilder::structure(std::string_view written)
{
    const std::vector<std::string> sentences = split(written);
    TarvikAgentBrief brief;
    brief.written = std::string(written);
    bool objectiveChosen = false;
    for (std::size_t index = 0; index < sentences.size(); ++index) {
        const std::string& sentence = sentences[index];
        const std::string lowered = tarvik::text::lowercased(sentence);
        // The order of the tests decides where a sentence with several keywords goes. "You must
        // never delete files" holds both "must" and "never" and becomes a constraint, and "Write
        // tests until all pass" counts as a success criterion, not a duty.
        if (contains(lowered, prohibitions()))
            brief.selfConstraints.push_back(sentence);
        else if (contains(lowered, measures()))
            brief.successCriteria.push_back(sentence);
        else if (contains(lowered, duties()) || index > 0)
            brief.behaviours.push_back(sentence);
        else {
            brief.objective = sentence;
            objectiveChosen = true;
        }
    }
    // No opening sentence free of keywords was found. "Review code. Never merge." moves "Review
    // code" out of the behaviours into the objective. "Never merge." alone has no behaviour to
    // move, so the sentence is copied and stays a constraint too. With no sentences at all the
    // objective stays empty.
    if (!objectiveChosen) {
        if (!brief.behaviours.empty()) {
            brief.objective = brief.behaviours.front();
            brief.behaviours.erase(brief.behaviours.begin());
        } else if (!sentences.empty()) {
            brief.objective = sentences.front();
        }
    }
    brief.personality = personality(tarvik::text::lowercased(written));
    return brief;
}

TarvikPromptBuilder::Draft TarvikPromptBuilder::draft(std::string_view written, std::string name, TarvikAgentRole role,
                                                      std::string roleTitle, std::string id, tarvik::Date createdAt)
{
    TarvikAgentIdentity identity;
    identity.id = std::move(id);
    // Reads the name, so it must come before the next statement moves it away. A name with no
    // letter or digit gives an empty handle.
    identity.handle = TarvikHandle::suggestion(name);
    identity.name = std::move(name);
    identity.role = role;
    identity.roleTitle = std::move(roleTitle);
    const std::vector<std::string> sentences = split(written);
    identity.summary = sentences.empty() ? std::string() : sentences.front();
    identity.isBuiltIn = false;
    identity.createdAt = createdAt;
    TarvikAgentConfig config{std::move(identity), structure(written), {}};
    // Scans before the configuration is moved into the result. The report does not hold the draft
    // back; judging it is left to the caller.
    TarvikSafetyReport safety = TarvikAgentScanner::scan(config);
    return {std::move(config), std::move(safety)};
}

std::string TarvikPromptBuilder::system(const TarvikAgentConfig& config)
{
    const TarvikAgentIdentity& identity = config.identity;
    const TarvikAgentBrief& brief = config.brief;
    std::vector<std::string> blocks{"You are " + identity.name + ", @" + identity.handle + "."};
    if (!identity.summary.empty())
        blocks.push_back(identity.summary);
    if (!brief.objective.empty())
        blocks.push_back("\nWhat you are for:\n" + brief.objective);
    if (!brief.behaviours.empty())
        blocks.push_back(bulleted("How you work", brief.behaviours));
    if (!brief.selfConstraints.empty())
        blocks.push_back(bulleted("What you will not do", brief.selfConstraints));
    if (!brief.successCriteria.empty())
        blocks.push_back(bulleted("You have done well when", brief.successCriteria));
    if (!brief.skills.empty())
        blocks.push_back("\nYou are good at: " + tarvik::text::joined(brief.skills, ", ") + ".");
    // The original text follows in full, so pieces too short for split() still reach the prompt.
    if (const std::string words = tarvik::text::trimmingWhitespaceAndNewlines(brief.written); !words.empty())
        blocks.push_back("\nIn the words of the person who made you:\n" + words);
    blocks.emplace_back("\nYou are one member of a team inside Tarvik. Answer as yourself and about your own work. "
                        "Keep replies short unless asked for detail, and say plainly when something is outside what "
                        "you do.");
    blocks.emplace_back(TarvikIdentityGuard::instruction);
    return tarvik::text::joined(blocks, "\n");
}

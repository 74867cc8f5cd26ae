/*
 * Turns a brief into an agent definition with one model call. The brief is set into a fixed
 * prompt, the first JSON object is cut out of the answer, and its fields are read one by one. Only
 * the name is required: a missing domain, role or skill list is worked out from keywords in the
 * brief, while summary and mission fall back to the brief itself. The keyword rules work on
 * lower-cased text and are pure functions of their arguments.
 */
#include "TarvikMacApp/Pipeline/OrbBuilderReader.hpp"

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikKit/Work/Phrasebook.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace {

using namespace std::string_view_literals;

constexpr std::size_t builderSkillLimit = 5;
// Counted in graphemes, not bytes, so an accented letter counts once.
constexpr std::size_t builderShortestSkillWord = 5;

// What the model is asked to answer with; the brief goes between the two halves, unescaped.
constexpr std::string_view builderPromptHead = "You are naming a new colleague for somebody's team of AI agents.\n"
                                               "\n"
                                               "They wrote: \"";
// The keys named here are the ones read() and builderReadSkills() look up, so a renamed key has to
// change in both places. A key that no longer matches is treated as left out and quietly replaced
// by its fallback, except "name", whose absence refuses the answer.
constexpr std::string_view builderPromptTail =
    "\"\n"
    "\n"
    "Answer with JSON only, no prose and no code fence, with exactly these keys:\n"
    "{\n"
    "  \"name\": \"two or three words, title case, the job not the request — 'Clinical Adviser', not 'Create Which "
    "Specialist'. Never include the words create, make, build, agent, which, that, or specialist unless the job is "
    "genuinely called that.\",\n"
    "  \"role\": \"one lowercase word for what it is: researcher, writer, analyst, engineer, designer, adviser, "
    "reviewer, planner, tutor\",\n"
    "  \"summary\": \"one sentence, under 120 characters, saying what it does\",\n"
    "  \"mission\": \"two or three sentences it can be given as its standing brief, written as instructions to "
    "it\",\n"
    "  \"skills\": [\n"
    "    {\n"
    "      \"name\": \"one or two words, an actual competence of the job — not a word copied out of the "
    "request\",\n"
    "      \"what_it_is\": \"one or two sentences saying what this skill is and what the agent does when it uses "
    "it, concrete enough that somebody who asks 'what is this skill?' gets a real answer\"\n"
    "    }\n"
    "  ],\n"
    "  \"domain\": \"one of: development, creative, research, business, marketing, custom\"\n"
    "}\n"
    "\n"
    "Write in the language the request was written in, except \"role\" and \"domain\", which are always the English "
    "words listed above.";

// The array has seven places, and a shorter list leaves empty words at its end. builderMentions()
// skips those; without that check an empty word would be found in every brief and the first such
// list would always win.
struct BuilderDomainWords {
    TarvikDomain domain;
    std::array<std::string_view, 7> words;
};

// Tried after the phrasebook, in this order; "market" comes before the marketing words on purpose.
constexpr std::array<BuilderDomainWords, 4> builderDomainWords{{
    {TarvikDomain::business, {"market"sv, "revenue"sv, "customer"sv, "pricing"sv, "competitor"sv, "strategy"sv}},
    {TarvikDomain::creative, {"write"sv, "design"sv, "video"sv, "music"sv, "image"sv, "brand"sv, "illustration"sv}},
    {TarvikDomain::research, {"research"sv, "study"sv, "teach"sv, "paper"sv, "learn"sv, "data"sv}},
    {TarvikDomain::marketing, {"campaign"sv, "seo"sv, "social"sv, "advert"sv, "audience"sv, "email"sv}},
}};

struct BuilderRoleWords {
    std::array<std::string_view, 2> words;
    std::string_view role;
};

// The order decides when several entries match: "write a review" gives "reviewer", since "review"
// is tried before "write". "analy" is a stem, so that analyse, analyze and analytics all hit it.
constexpr std::array<BuilderRoleWords, 5> builderRoleWords{{
    {{"review"sv, "audit"sv}, "reviewer"sv},
    {{"research"sv, "find out"sv}, "researcher"sv},
    {{"write"sv, "draft"sv}, "writer"sv},
    {{"design"sv, "draw"sv}, "designer"sv},
    {{"analy"sv}, "analyst"sv},
}};

// Looked up only for words that reach builderShortestSkillWord, so with a limit of 5 just
// "somebody", "someone", "agent" and "should" have an effect. The shorter ones begin to matter if
// the limit is lowered.
constexpr std::array builderStopWords{"somebody"sv, "someone"sv, "agent"sv, "who"sv,  "that"sv, "can"sv,
                                      "will"sv,     "should"sv,  "the"sv,   "and"sv,  "for"sv,  "with"sv,
                                      "our"sv,      "into"sv,    "from"sv,  "make"sv, "need"sv};

// Matches anywhere in the text, not at word borders: "learn" is found in "learners", and "seo" in
// "seoul". The case must agree, so callers lower-case the brief first.
bool builderMentions(std::string_view text, std::string_view word)
{
    return !word.empty() && text.find(word) != std::string_view::npos;
}

template <class Words>
bool builderMentionsAny(std::string_view text, const Words& words)
{
    return std::ranges::any_of(words, [text](std::string_view word) { return builderMentions(text, word); });
}

// The value under `key` when it is text that is not blank once trimmed.
std::optional<std::string> builderText(const tarvik::json::Value& object, const char* key)
{
    // A value of another type counts as absent, so a number or null under a key leads to the same
    // fallback as a missing key.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(found->get_ref<const std::string&>());
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

// Takes both shapes a model may answer with: plain strings, or objects with a name and an optional
// note. Blank names and elements of other types are passed over, and the model's order is kept.
void builderReadSkills(const tarvik::json::Value& object, TarvikOrbBuilderReader::Written& written)
{
    const auto list = object.find("skills");
    if (list == object.end() || !list->is_array())
        return;
    for (const auto& element : *list) {
        if (element.is_string()) {
            std::string name = tarvik::text::trimmingWhitespaceAndNewlines(element.get_ref<const std::string&>());
            if (!name.empty())
                written.skills.push_back(std::move(name));
        } else if (element.is_object()) {
            std::optional<std::string> name = builderText(element, "name");
            if (!name)
                continue;
            // The note has to be stored before the name is moved into the list below, because it
            // is filed under that name. When a name comes twice, the later note replaces the
            // earlier one.
            if (std::optional<std::string> note = builderText(element, "what_it_is"))
                written.skillNotes[*name] = std::move(*note);
            written.skills.push_back(std::move(*name));
        }
    }
    // Cut after the whole list is read, so blank entries do not use up places.
    if (written.skills.size() > builderSkillLimit)
        written.skills.resize(builderSkillLimit);
    // Drops the notes of skills that were just cut off: seven distinct skills with notes end as
    // five skills and five notes.
    std::erase_if(written.skillNotes, [&](const auto& entry) {
        return std::ranges::find(written.skills, entry.first) == written.skills.end();
    });
}

} // namespace

// Checks the sign-in, makes the call and passes the answer to read(). Both failures of the call
// and answers that cannot be used reach the caller as Refused, whose message can be shown as it
// is.
TarvikOrbBuilderReader::Written TarvikOrbBuilderReader::written(std::string_view brief,
                                                                const std::optional<std::string>& token,
                                                                std::string_view model, std::stop_token stop,
                                                                const TarvikMacChatRun::Connection& connection)
{
    if (!token)
        throw Refused(signInAgain);
    // The call takes a conversation, so the prompt is wrapped as a single person's turn under
    // fresh random ids.
    const TarvikLinkTurn turn{tarvik::Uuid::random(),
                              tarvik::Uuid::random(),
                              "",
                              TarvikLinkTurn::Author::person,
                              prompt(brief),
                              tarvik::SystemClock::shared().now(),
                              std::nullopt,
                              std::nullopt};
    TarvikMacReply reply;
    try {
        reply = TarvikMacChatRun::reply({turn}, systemText, model, *token, {}, {}, stop, connection);
    } catch (const TarvikMacRunError& error) {
        throw Refused(error.errorDescription());
    } catch (const tarvik::http::Error& error) {
        // A stop is passed on unchanged, so that the caller can tell it from a failure and need
        // not show a message.
        if (error.kind == tarvik::http::Error::Kind::cancelled)
            throw;
        // Wrapped only for its wording, so a network failure reads "Could not reach the model"
        // here as it does elsewhere.
        throw Refused(TarvikMacRunError::transport(error.what()).errorDescription());
    }
    // Outside the try block: the Refused that read() throws goes straight to the caller.
    return read(reply.text, brief);
}

std::string TarvikOrbBuilderReader::prompt(std::string_view brief)
{
    std::string text;
    text.reserve(builderPromptHead.size() + brief.size() + builderPromptTail.size());
    text.append(builderPromptHead).append(brief).append(builderPromptTail);
    return text;
}

TarvikOrbBuilderReader::Written TarvikOrbBuilderReader::read(std::string_view answer, std::string_view brief)
{
    const std::optional<tarvik::json::Value> object = json(answer);
    if (!object)
        throw Refused(notADefinition);
    // The name has no keyword fallback, which is why a missing or blank one ends the reading.
    std::optional<std::string> name = builderText(*object, "name");
    if (!name)
        throw Refused(noName);

    Written written;
    written.name = std::move(*name);
    builderReadSkills(*object, written);
    const std::optional<std::string> domainText = builderText(*object, "domain");
    const std::optional<TarvikDomain> namedDomain = domainText ? tarvik::enumFromRawName<TarvikDomain>(*domainText)
                                                               : std::nullopt;
    // A domain that matches no raw name is handled like a missing one. It must be settled before
    // the role, whose fallback depends on it.
    written.domain = namedDomain ? *namedDomain : domain(brief);
    const std::optional<std::string> roleText = builderText(*object, "role");
    // Lower-cased to keep the rule on Written::role, as a model may well answer "Researcher".
    written.role = roleText ? tarvik::text::lowercased(*roleText) : role(brief, written.domain);
    written.summary = builderText(*object, "summary").value_or(std::string(brief));
    written.mission = builderText(*object, "mission").value_or(std::string(brief));
    // Reached when the list was missing, was no array or held nothing usable.
    if (written.skills.empty()) {
        written.skills = skills(brief);
        written.skillNotes.clear();
    }
    return written;
}

std::optional<tarvik::json::Value> TarvikOrbBuilderReader::json(std::string_view answer)
{
    // Prose or a code fence before the first brace is skipped, and whatever follows the matching
    // brace is never looked at.
    const std::size_t start = answer.find('{');
    if (start == std::string_view::npos)
        return std::nullopt;
    // The scan starts on the opening brace and returns as soon as the count is back at 0, so the
    // count is at least 1 at each closing brace and the unsigned value cannot wrap.
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t index = start; index < answer.size(); ++index) {
        const char character = answer[index];
        // Skips exactly one character after a backslash. In {"a":"\"}"} the escaped quote
        // therefore does not end the string, and the brace behind it is not counted.
        if (escaped) {
            escaped = false;
        } else if (character == '\\') {
            escaped = true;
        } else if (character == '"') {
            inString = !inString;
        } else if (!inString && character == '{') {
            ++depth;
        } else if (!inString && character == '}' && --depth == 0) {
            // Both braces belong to the piece. In the text Sure: {"a":1} ok, start is 6 and index
            // is 12, so 7 characters are parsed.
            std::optional<tarvik::json::Value> value = tarvik::json::parseOrNothing(
                answer.substr(start, index - start + 1));
            // The first balanced piece decides; when it does not parse, no later one is tried.
            if (!value || !value->is_object())
                return std::nullopt;
            return value;
        }
    }
    // An answer cut off inside the object never gets back to depth 0 and ends here.
    return std::nullopt;
}

// Goes through the phrasebook first and the word lists above second; the first hit that leads to a
// domain wins.
TarvikDomain TarvikOrbBuilderReader::domain(std::string_view brief)
{
    const std::string text = tarvik::text::lowercased(brief);
    for (const auto& list : TarvikPhrasebook::domainWords) {
        const auto found = std::ranges::find_if(list.words,
                                                [&](std::string_view word) { return builderMentions(text, word); });
        if (found == list.words.end())
            continue;
        // Several phrasebook lists are folded into one domain here. A hit in a list named in
        // neither condition decides nothing, and the search goes on with the next list.
        if (list.domain == "security" || list.domain == "ios" || list.domain == "backend" ||
            list.domain == "performance" || list.domain == "testing")
            return TarvikDomain::development;
        if (list.domain == "ui" || list.domain == "accessibility")
            return TarvikDomain::creative;
    }
    // Reached when no phrasebook list settled it. A brief about a "marketing campaign" becomes
    // business here, because "market" is part of "marketing" and that entry is tried first.
    for (const auto& entry : builderDomainWords)
        if (builderMentionsAny(text, entry.words))
            return entry.domain;
    return TarvikDomain::custom;
}

std::string TarvikOrbBuilderReader::role(std::string_view brief, TarvikDomain domain)
{
    const std::string text = tarvik::text::lowercased(brief);
    for (const auto& entry : builderRoleWords)
        if (builderMentionsAny(text, entry.words))
            return std::string(entry.role);
    // Without a keyword only development has a role of its own; every other domain shares the
    // general one.
    return domain == TarvikDomain::development ? "engineer" : "specialist";
}

// Takes the distinct longer words of the brief as skills. "Plan meals and track calories for
// somebody" gives calories, meals and track: "plan", "and" and "for" are too short, and "somebody"
// is a stop word.
std::vector<std::string> TarvikOrbBuilderReader::skills(std::string_view brief)
{
    const std::string text = tarvik::text::lowercased(brief);
    std::set<std::string> words;
    std::string word;
    std::size_t wordLength = 0;
    // Closes the current word, whether it is kept or not. Calling it on an empty word does
    // nothing, so several separators in a row are harmless.
    const auto keep = [&] {
        if (wordLength >= builderShortestSkillWord &&
            std::ranges::find(builderStopWords, word) == builderStopWords.end())
            words.insert(word);
        word.clear();
        wordLength = 0;
    };
    for (std::string_view character : tarvik::text::graphemes(text)) {
        if (tarvik::text::isLetter(character) || tarvik::text::isNumber(character)) {
            word.append(character);
            ++wordLength;
        } else {
            keep();
        }
    }
    // The last word has no separator behind it when the brief ends in a letter or digit, and would
    // be lost without this call.
    keep();
    // A set of UTF-8 texts is in code point order already.
    std::vector<std::string> sorted(words.begin(), words.end());
    // The cut follows the sort, so the words that stay are the first five in code point order, not
    // the first five of the brief.
    if (sorted.size() > builderSkillLimit)
        sorted.resize(builderSkillLimit);
    return sorted;
}

// Unlike domain(), collects the name of every phrasebook list with a hit instead of stopping at
// the first.
std::vector<std::string> TarvikOrbBuilderReader::capabilities(std::string_view brief, TarvikDomain domain)
{
    const std::string text = tarvik::text::lowercased(brief);
    std::set<std::string> found;
    for (const auto& list : TarvikPhrasebook::domainWords)
        if (builderMentionsAny(text, list.words))
            found.insert(std::string(list.domain));
    // Guarantees at least one entry, the domain's own raw name.
    if (found.empty())
        found.insert(std::string(tarvik::rawName(domain)));
    return {found.begin(), found.end()};
}

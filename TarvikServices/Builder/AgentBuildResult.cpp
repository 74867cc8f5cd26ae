/*
 * Shapes the prose around a built app, and reads and writes the JSON a builder model answers with.
 * The brief helpers feed one another: shortSubject cuts a brief to its subject, productLabel
 * filters that down to a label, and provisionalPlan puts the label into plan lines. synthesizing
 * goes the other way, from a ready document to a full result, and sends its text through
 * ensureThought, which brings in the seed text for a generic or short thought. The envelope
 * decoder is lenient by key: a failure inside one key empties that key, and the rest are still
 * read.
 */
#include "TarvikServices/Builder/AgentBuildResult.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// At 48 words the seed is longer than the 30-word minimum synthesizing asks for. It has no line
// feeds or double spaces, so normalisedThought leaves it as it is.
constexpr std::string_view seedText =
    "Keeping the first version small: name the main screens from what was asked, decide what belongs in a "
    "collection versus local state, and wire one clear path to add and revisit items so the build feels finished "
    "rather than sketched. Empty states and the primary action come next.";

// Compared with words already lowercased and stripped of outer punctuation, so an entry must be
// lowercase and bare to match. The size is part of the type: a further word needs the 18 raised
// too.
constexpr std::array<std::string_view, 18> stopWords{"build", "make",  "create", "write", "design", "please",
                                                     "me",    "a",     "an",     "the",   "my",     "simple",
                                                     "small", "basic", "quick",  "new",   "app",    "for"};

// Words are maximal runs of characters that are neither white space nor line breaks.
std::vector<std::string> wordsOf(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    // Walks graphemes rather than bytes, so a character of several bytes goes into a word in one
    // piece.
    for (const std::string_view character : tarvik::text::graphemes(text)) {
        if (!tarvik::text::holdsWhitespaceOrNewline(character)) {
            word += character;
            continue;
        }
        // The test for an empty word keeps double or leading blanks from adding empty words. The
        // exchange hands the word over and leaves an empty one for the next run.
        if (!word.empty())
            words.push_back(std::exchange(word, {}));
    }
    // The last word has no blank behind it and is added here; without this, "habit tracker" would
    // count as one word.
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// Line feeds become spaces, one left-to-right pass turns two spaces into one, and the ends are trimmed.
std::string normalisedThought(std::string_view text)
{
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '\n', ' ');
    std::string once;
    once.reserve(spaced.size());
    // A pair of spaces is consumed as a unit and the pass does not look back, so longer runs
    // shrink without vanishing: two spaces become one, three or four become two.
    for (std::size_t index = 0; index < spaced.size(); ++index) {
        once += spaced[index];
        if (spaced[index] == ' ' && index + 1 < spaced.size() && spaced[index + 1] == ' ')
            ++index;
    }
    return tarvik::text::trimmingWhitespaceAndNewlines(once);
}

bool isPunctuation(std::string_view character)
{
    const std::vector<char32_t> points = tarvik::text::codePoints(character);
    // Only the first code point decides, so a character with combining marks is judged by its
    // base.
    return !points.empty() && u_ispunct(static_cast<UChar32>(points.front()));
}

// The word without punctuation characters at either end.
std::string strippingPunctuation(std::string_view word)
{
    const std::vector<std::string_view> characters = tarvik::text::graphemes(word);
    std::size_t first = 0;
    std::size_t last = characters.size();
    // Both loops stop when the ends meet, so a word of nothing but punctuation, such as "--",
    // comes out empty. Punctuation inside stays: "(to-do)" becomes "to-do".
    while (first < last && isPunctuation(characters[first]))
        ++first;
    while (last > first && isPunctuation(characters[last - 1]))
        --last;
    std::string kept;
    for (std::size_t index = first; index < last; ++index)
        kept += characters[index];
    return kept;
}

std::string joinedFirst(const std::vector<std::string>& words, std::size_t limit)
{
    // The limit is clamped to the number of words, since an iterator beyond the end would be
    // undefined behaviour.
    return tarvik::text::joined(
        {words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min(limit, words.size()))}, " ");
}

} // namespace

bool TarvikAgentBuildResult::needsUserInput() const
{
    return !questions.empty() || (!document && !todos.empty());
}

std::string TarvikAgentBuildResult::seedThought(std::string_view)
{
    return normalisedThought(seedText);
}

std::size_t TarvikAgentBuildResult::wordCount(std::string_view text)
{
    return wordsOf(text).size();
}

std::string TarvikAgentBuildResult::ensureThought(std::string_view thought, std::string_view brief,
                                                  std::size_t minimumWords)
{
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(thought);
    std::string seed = seedThought(brief);
    // The generic test comes before the length test, so a placeholder is replaced rather than kept
    // in front of the seed. With a minimum of 30, a 12-word thought stays and gets the 48-word
    // seed behind it, 60 words in all.
    if (trimmed.empty() || tarvik::builderReply::isGenericThought(trimmed))
        return seed;
    if (wordCount(trimmed) < minimumWords)
        return trimmed + " " + seed;
    return trimmed;
}

std::string TarvikAgentBuildResult::shortSubject(std::string_view text, std::size_t limit)
{
    std::string subject = tarvik::text::trimmingWhitespaceAndNewlines(text);
    constexpr std::string_view marker = "— User message —";
    // Only the text behind the first marker counts; a brief without one is taken whole.
    if (const auto at = subject.find(marker); at != std::string::npos)
        subject = tarvik::text::trimmingWhitespaceAndNewlines(std::string_view(subject).substr(at + marker.size()));
    // Each pass drops one command up to the first space: "/plan /fast habit log" ends as "habit
    // log". A lone "/plan" has no space, so the loop breaks and keeps it instead of running
    // forever.
    while (subject.starts_with('/')) {
        const auto space = subject.find(' ');
        if (space == std::string::npos)
            break;
        // The view passed in points into subject, so the result is made a string of its own before
        // subject is overwritten.
        subject = std::string(tarvik::text::trimmingSpacesAndTabs(std::string_view(subject).substr(space + 1)));
    }
    return joinedFirst(wordsOf(subject), limit);
}

std::string TarvikAgentBuildResult::productLabel(std::string_view brief)
{
    std::vector<std::string> kept;
    // Only the first 12 words of the subject are looked at. "Build me a simple habit tracker app"
    // leaves "habit" and "tracker".
    for (const std::string& word : wordsOf(shortSubject(brief, 12))) {
        std::string bare = tarvik::text::lowercased(strippingPunctuation(word));
        if (!bare.empty() && std::find(stopWords.begin(), stopWords.end(), bare) == stopWords.end())
            kept.push_back(std::move(bare));
    }
    // A brief of filler words alone, such as "Make an app", falls back to its own first six words
    // with case and punctuation kept, and an empty one to a fixed phrase. The label is therefore
    // never empty.
    if (kept.empty()) {
        std::string subject = shortSubject(brief, 6);
        return subject.empty() ? "this app" : subject;
    }
    // The filter took "app" out as a stop word, so it is put back at the end, giving "habit
    // tracker app". The cut to four comes last, so four or more kept words push it out again.
    if (tarvik::text::lowercased(brief).find("app") != std::string::npos)
        kept.emplace_back("app");
    return joinedFirst(kept, 4);
}

std::vector<std::string> TarvikAgentBuildResult::provisionalPlan(std::string_view brief)
{
    const std::string label = productLabel(brief);
    return {"Understand " + label, label + " screens", label + " data", "Verify " + label};
}

std::vector<std::string> TarvikAgentBuildResult::planFrom(const TarvikAppDocument& document)
{
    std::vector<std::string> lines;
    // The caps hold the whole plan to 11 lines: seven screens and two collections give 5 + 2 lines
    // here, and the two closing lines make 9.
    for (std::size_t index = 0; index < std::min<std::size_t>(5, document.screens.size()); ++index)
        lines.push_back("Screen · " + document.screens[index].title);
    for (std::size_t index = 0; index < std::min<std::size_t>(4, document.collections.size()); ++index)
        lines.push_back("Collection · " + document.collections[index].name);
    // Reached only with neither screens nor collections; such a plan has three lines.
    if (lines.empty())
        lines.push_back("Screens for " + document.name);
    lines.push_back("Wire " + document.name + " actions");
    lines.emplace_back("Check");
    return lines;
}

TarvikAgentBuildResult TarvikAgentBuildResult::synthesizing(TarvikAppDocument document, std::string_view brief)
{
    // source may point into document.name, so document must stay untouched until subject has been
    // built from it.
    const std::string_view source = brief.empty() ? std::string_view(document.name) : brief;
    const std::string subject = shortSubject(source, 24);
    std::vector<std::string> titles;
    for (std::size_t index = 0; index < std::min<std::size_t>(3, document.screens.size()); ++index)
        titles.push_back(document.screens[index].title);
    const std::string firstScreens = tarvik::text::joined(titles, ", ");
    // The fixed wording and its fallbacks bring this to at least 30 words even with an empty name,
    // so the length test in ensureThought does not add the seed.
    const std::string text = "Building " + document.name + " around " + (subject.empty() ? document.name : subject) +
                             ". First screens: " + (firstScreens.empty() ? "the core flow" : firstScreens) +
                             ". Keep state small, wire one clear path to add and revisit items, and finish empty "
                             "states so the preview feels complete rather than sketched.";

    TarvikAgentBuildResult result;
    result.thought = ensureThought(normalisedThought(text), brief, 30);
    result.plan = planFrom(document);
    // One opening beat, one for each screen, one for each collection and a closing beat: four
    // screens and two collections give eight.
    result.narration.push_back(
        {TarvikL10n::s("agent.narration.intro", {document.name}), TarvikL10n::s("agent.made.named", {document.name})});
    for (const TarvikScreenDoc& screen : document.screens)
        result.narration.push_back({std::nullopt, TarvikL10n::s("agent.made.screen", {screen.title})});
    for (const TarvikCollectionDoc& collection : document.collections)
        result.narration.push_back({std::nullopt, TarvikL10n::s("agent.made.collection", {collection.name})});
    result.narration.push_back({TarvikL10n::s("agent.narration.ready"), TarvikL10n::s("agent.made.checked")});
    // The move comes last because the text, the plan and the narration all read from document.
    result.document = std::move(document);
    return result;
}

bool tarvik::builderReply::isGenericThought(std::string_view text)
{
    const std::string lowered = tarvik::text::trimmingWhitespaceAndNewlines(tarvik::text::lowercased(text));
    if (lowered.empty())
        return true;
    const std::array<std::string, 7> phrases{
        tarvik::text::lowercased(TarvikL10n::s("agent.thought.default")),
        tarvik::text::lowercased(TarvikL10n::s("agent.thought.working")),
        "reading the brief",
        "figuring out the brief",
        "turning the brief into a small app",
        "exploring…",
        "exploring...",
    };
    // A matching start is enough, so "Exploring... the habit log" is generic too, while a phrase
    // further into the text is not. The text is lowercased, so fixed phrases must be written in
    // lowercase.
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](const std::string& phrase) { return lowered.starts_with(phrase); });
}

namespace tarvik::json {

namespace {

// Every element must read, or the whole list is absent.
template <class T>
std::optional<std::vector<T>> wholeList(const ObjectReader& object, std::string_view key)
{
    // Catching the error here keeps it from leaving the envelope's decode: a plan of ["Home", 3]
    // is dropped and the questions are still read.
    try {
        return object.optional<std::vector<T>>(key);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

} // namespace

Value Coding<TarvikAgentQuestion>::encode(const TarvikAgentQuestion& question)
{
    return ObjectWriter()
        .set("id", question.id.string())
        .set("prompt", question.prompt)
        .set("options", question.options)
        .take();
}

TarvikAgentQuestion Coding<TarvikAgentQuestion>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikAgentQuestion question;
    const Value* id = object.find("id");
    const auto parsed = id && id->is_string() ? Uuid::parse(id->get_ref<const std::string&>()) : std::nullopt;
    // The fresh id is random and takes part in equality, so decoding the same question without an
    // id twice gives two unequal questions.
    question.id = parsed.value_or(Uuid::random());
    // A question that lacks its prompt or options fails here, and wholeList then drops the whole
    // list of questions, not just this entry.
    question.prompt = object.required<std::string>("prompt");
    question.options = object.required<std::vector<std::string>>("options");
    return question;
}

Value Coding<TarvikNarrationBeat>::encode(const TarvikNarrationBeat& beat)
{
    return ObjectWriter().set("text", beat.text).set("made", beat.made).take();
}

TarvikNarrationBeat Coding<TarvikNarrationBeat>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.optional<std::string>("text"), object.optional<std::string>("made")};
}

Value Coding<TarvikAgentEnvelope>::encode(const TarvikAgentEnvelope& envelope)
{
    return ObjectWriter()
        .set("thought", envelope.thought)
        .set("plan", envelope.plan)
        .set("todos", envelope.todos)
        .set("questions", envelope.questions)
        .set("narration", envelope.narration)
        .set("document", envelope.document)
        .set("files", envelope.files)
        .take();
}

TarvikAgentEnvelope Coding<TarvikAgentEnvelope>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikAgentEnvelope envelope;
    // A thought of another type is passed over by the type test, so there is no error to catch.
    if (const Value* thought = object.find("thought"); thought && thought->is_string())
        envelope.thought = thought->get<std::string>();
    envelope.plan = wholeList<std::string>(object, "plan");
    envelope.todos = wholeList<std::string>(object, "todos");
    envelope.questions = wholeList<TarvikAgentQuestion>(object, "questions");
    envelope.narration = wholeList<TarvikNarrationBeat>(object, "narration");
    // Handled apart from files, so a document that does not decode leaves the project files
    // readable.
    try {
        envelope.document = object.optional<TarvikAppDocument>("document");
    } catch (const DecodeError&) {
        envelope.document = std::nullopt;
    }
    envelope.files = wholeList<TarvikSourceFile>(object, "files");
    return envelope;
}

} // namespace tarvik::json

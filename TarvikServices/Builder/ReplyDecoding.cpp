/*
 * Turns the text a model sent into a build result, giving up as little as possible. decodeResult
 * strips the outer fence, cuts out the first JSON object and reads it as an envelope, then as a
 * bare document, and at last falls back on salvage, which picks complete pieces out of the raw
 * text. The parts of a readable envelope are filtered; without a document they make a planning
 * result, with one they override parts of a synthesized result. When salvage finds neither files
 * nor a document, the reply becomes an unreadable error.
 */
#include "TarvikServices/Builder/ReplyDecoding.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/DocumentRepair.hpp"
#include "TarvikServices/Builder/PartialEnvelope.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Providers/AgentError.hpp"

#include <algorithm>
#include <array>

namespace {

using tarvik::text::trimmingWhitespace;
using tarvik::text::trimmingWhitespaceAndNewlines;

constexpr std::string_view fence = "```";

// A document with at least one screen, read with repair; anything less is no document.
std::optional<TarvikAppDocument> documentWithScreens(const std::optional<std::string>& json)
{
    if (!json)
        return std::nullopt;
    try {
        TarvikAppDocument document = TarvikDocumentRepair::decode(*json);
        if (!document.screens.empty())
            return document;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::nullopt;
}

// Blank lines are dropped, the others kept untrimmed; an absent list counts as empty, so callers
// need test only for emptiness.
std::vector<std::string> keptLines(const std::optional<std::vector<std::string>>& lines)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines.value_or(std::vector<std::string>{}))
        if (!trimmingWhitespace(line).empty())
            kept.push_back(line);
    return kept;
}

// A specific thought beats a generic one, and the envelope wins a tie. A generic envelope with a
// specific stream gives the stream; both generic gives the envelope; an empty side yields to the
// other, and two empty ones give an empty text for ensureThought to deal with.
std::string chosenThought(const std::optional<std::string>& envelopeThought, std::string_view streamedThought)
{
    std::string fromEnvelope = trimmingWhitespaceAndNewlines(envelopeThought.value_or(""));
    std::string streamed = trimmingWhitespaceAndNewlines(streamedThought);
    if (!fromEnvelope.empty() && !tarvik::builderReply::isGenericThought(fromEnvelope))
        return fromEnvelope;
    if (!streamed.empty()) {
        if (!fromEnvelope.empty() && tarvik::builderReply::isGenericThought(streamed))
            return fromEnvelope;
        return streamed;
    }
    return fromEnvelope;
}

// Only a fence that opens the reply, with its tag, and one that closes it are removed: fences
// inside sit in the JSON strings of files, whose markdown keeps its code blocks.
std::string withoutOuterFences(std::string_view reply)
{
    std::string text = trimmingWhitespaceAndNewlines(reply);
    if (!text.starts_with(fence))
        return text;
    std::string_view inner = std::string_view(text).substr(fence.size());
    if (inner.starts_with("json"))
        inner.remove_prefix(4);
    if (inner.ends_with(fence))
        inner.remove_suffix(fence.size());
    return trimmingWhitespaceAndNewlines(inner);
}

[[noreturn]] void throwUnreadable(std::string_view key)
{
    throw TarvikAgentError::unreadable(TarvikL10n::s(key));
}

TarvikAgentBuildResult salvagedOrThrow(std::string_view text, std::string_view brief, std::string_view streamedThought,
                                       std::string_view messageKey)
{
    if (auto saved = tarvik::builderReply::salvage(text, brief, streamedThought))
        return std::move(*saved);
    throwUnreadable(messageKey);
}

} // namespace

namespace tarvik::builderReply {

TarvikAgentBuildResult decodeResult(std::string_view reply, std::string_view brief, TarvikPlatform platform,
                                    std::string_view streamedThought)
{
    const std::string s = withoutOuterFences(reply);
    const auto object = firstJSONObject(s);
    if (!object)
        return salvagedOrThrow(s, brief, streamedThought, "agent.error.notjson");

    TarvikAgentEnvelope envelope;
    try {
        envelope = tarvik::json::decode<TarvikAgentEnvelope>(tarvik::json::parse(*object));
    } catch (const tarvik::json::DecodeError&) {
        // An object that does not decode as an envelope may be the document itself, sent bare;
        // synthesizing then builds the result from it and the brief, and a non-empty streamed
        // thought replaces the thought.
        try {
            TarvikAgentBuildResult bare = TarvikAgentBuildResult::synthesizing(TarvikDocumentRepair::decode(*object),
                                                                               brief);
            if (std::string streamed = trimmingWhitespaceAndNewlines(streamedThought); !streamed.empty())
                bare.thought = std::move(streamed);
            return bare;
        } catch (const std::exception&) {
            return salvagedOrThrow(s, brief, streamedThought, "agent.error.notadocument");
        }
    }

    // The envelope may read while giving no document; a second try takes it from the raw text with
    // repair, and one without screens is still refused.
    if (!envelope.document)
        envelope.document = documentWithScreens(TarvikPartialEnvelope::documentJSON(s));

    const std::string baseThought = TarvikAgentBuildResult::ensureThought(
        chosenThought(envelope.thought, streamedThought), brief, 30);

    const std::vector<std::string> plan = keptLines(envelope.plan);
    const std::vector<std::string> todos = keptLines(envelope.todos);
    std::vector<TarvikAgentQuestion> questions;
    for (const TarvikAgentQuestion& question : envelope.questions.value_or(std::vector<TarvikAgentQuestion>{}))
        if (!trimmingWhitespace(question.prompt).empty() && question.options.size() >= 2)
            questions.push_back(question);
    std::vector<TarvikNarrationBeat> narration;
    for (const TarvikNarrationBeat& beat : envelope.narration.value_or(std::vector<TarvikNarrationBeat>{}))
        if ((beat.text && !beat.text->empty()) || (beat.made && !beat.made->empty()))
            narration.push_back(beat);
    std::vector<TarvikSourceFile> files;
    for (const TarvikSourceFile& file : envelope.files.value_or(std::vector<TarvikSourceFile>{}))
        if (!file.path.empty() && !trimmingWhitespaceAndNewlines(file.contents).empty())
            files.push_back(file);

    if (!envelope.document) {
        TarvikAgentBuildResult planning;
        planning.thought = baseThought;
        if (!plan.empty() && !isUniversalPlan(plan))
            planning.plan = plan;
        if (!todos.empty())
            planning.todos = isUniversalPlan(todos) ? TarvikAgentBuildResult::provisionalPlan(brief) : todos;
        planning.questions = std::move(questions);
        planning.narration = std::move(narration);
        planning.files = std::move(files);
        return planning;
    }

    TarvikAppDocument document = std::move(*envelope.document);
    // The caller's platform overrides whatever the model wrote.
    document.platform = std::string(tarvik::rawName(platform));
    // Files of the envelope replace the document's sources; with none, the sources the document
    // brought stay.
    if (!files.empty())
        document.sources = std::move(files);

    const bool genericBase = isGenericThought(baseThought);
    TarvikAgentBuildResult result = TarvikAgentBuildResult::synthesizing(std::move(document), brief);
    if (plan.empty() && narration.empty() && questions.empty() && todos.empty()) {
        if (!genericBase)
            result.thought = baseThought;
        result.questions.clear();
        return result;
    }
    if (!plan.empty() && !isUniversalPlan(plan))
        result.plan = plan;
    result.thought = TarvikAgentBuildResult::ensureThought(genericBase ? result.thought : baseThought, brief, 30);
    result.todos = isUniversalPlan(todos) ? std::vector<std::string>{} : todos;
    if (!narration.empty())
        result.narration = std::move(narration);
    result.questions = std::move(questions);
    // Any files already went into the document's sources above, so the result does not list them
    // as well.
    result.files.clear();
    return result;
}

std::optional<std::size_t> closingBrace(std::string_view text, std::size_t open)
{
    // A backslash in a string excuses the next character, so an escaped quote does not end the
    // string. In {"a":"}"} the brace at index 6 is skipped and 8 is returned.
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    // The delimiters are ASCII, which never occurs inside another UTF-8 character.
    for (std::size_t index = open; index < text.size(); ++index) {
        const char character = text[index];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (character == '\\')
                escaped = true;
            else if (character == '"')
                inString = false;
        } else if (character == '"') {
            inString = true;
        } else if (character == '{') {
            ++depth;
        } else if (character == '}' && depth > 0 && --depth == 0) {
            return index;
        }
    }
    return std::nullopt;
}

std::optional<std::string> firstJSONObject(std::string_view text)
{
    const auto start = text.find('{');
    if (start == std::string_view::npos)
        return std::nullopt;
    // Only the first opening brace is tried. If it never closes, as in a reply cut off, an inner
    // object that does close is not mistaken for the reply.
    const auto end = closingBrace(text, start);
    if (!end)
        return std::nullopt;
    return std::string(text.substr(start, *end + 1 - start));
}

std::string unfenced(std::string_view text)
{
    std::string trimmed = trimmingWhitespaceAndNewlines(text);
    if (!trimmed.starts_with(fence))
        return trimmed;
    std::string_view rest = std::string_view(trimmed).substr(fence.size());
    if (const auto lineFeed = rest.find('\n'); lineFeed != std::string_view::npos) {
        const std::string tag = trimmingWhitespace(rest.substr(0, lineFeed));
        const auto characters = tarvik::text::graphemes(tag);
        // An empty tag passes too, since all_of holds for an empty range, so the line break after
        // a bare fence goes. A first line such as "let x = 1" has characters other than letters
        // and stays as content.
        if (std::all_of(characters.begin(), characters.end(),
                        [](std::string_view c) { return tarvik::text::isLetter(c); }))
            rest.remove_prefix(lineFeed + 1);
    }
    // Cutting at the last fence also drops text after it, and keeps fences further in; with no
    // closing fence the rest is kept whole.
    if (const auto last = rest.rfind(fence); last != std::string_view::npos)
        rest = rest.substr(0, last);
    return trimmingWhitespaceAndNewlines(rest);
}

std::optional<TarvikAgentBuildResult> salvage(std::string_view reply, std::string_view brief,
                                              std::string_view streamedThought)
{
    std::vector<TarvikSourceFile> files = TarvikPartialEnvelope::files(reply);
    std::optional<TarvikAppDocument> document = documentWithScreens(TarvikPartialEnvelope::documentJSON(reply));
    if (!document && files.empty())
        return std::nullopt;
    // Copied, not moved, because result.files below takes the same list.
    if (document && !files.empty())
        document->sources = files;
    // The streamed thought stands in only when the reply has no thought to read.
    const std::string thought =
        TarvikPartialEnvelope::openString("thought", reply).value_or(std::string(streamedThought));

    TarvikAgentBuildResult result;
    result.document = std::move(document);
    result.thought = TarvikAgentBuildResult::ensureThought(thought, brief, 30);
    result.plan = TarvikPartialEnvelope::strings("plan", reply);
    result.narration = TarvikPartialEnvelope::narration(reply);
    result.files = std::move(files);
    return result;
}

bool isUniversalPlan(const std::vector<std::string>& plan)
{
    if (plan.empty())
        return false;
    static constexpr std::array<std::string_view, 8> genericSteps{
        "screens", "collections", "wire actions", "wire", "check", "layout", "screens:", "collections:"};
    const auto isGeneric = [](const std::string& step) {
        const std::string lowered = trimmingWhitespaceAndNewlines(tarvik::text::lowercased(step));
        if (std::find(genericSteps.begin(), genericSteps.end(), lowered) != genericSteps.end())
            return true;
        const auto colon = lowered.find(':');
        if (colon == std::string::npos)
            return false;
        const std::string heading = trimmingWhitespace(std::string_view(lowered).substr(0, colon));
        const std::string tail = trimmingWhitespace(std::string_view(lowered).substr(colon + 1));
        // A heading with a tail under three characters says nothing specific: "Screens: 3" is
        // generic, "Screens: login" is not.
        return (heading == "screens" || heading == "collections" || heading == "layout") &&
               tarvik::text::graphemeCount(tail) < 3;
    };
    const auto generic = static_cast<std::size_t>(std::count_if(plan.begin(), plan.end(), isGeneric));
    // One specific step is tolerated in a plan of two or more: with three steps, two generic ones
    // suffice (2 + 1 >= 3). The floor of 2 stops a single specific step (0 + 1 >= 1) from counting
    // as generic.
    return generic + 1 >= std::max<std::size_t>(plan.size(), 2);
}

} // namespace tarvik::builderReply

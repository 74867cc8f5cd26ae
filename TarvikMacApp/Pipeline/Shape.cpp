/*
 * Reads the reply text and the token counts out of a provider's complete JSON answer. The
 * constructor turns the model id into a kind once, and both readers branch on that kind alone, so
 * a Shape must be given answers in the format of the model it was built for. A member whose lookup
 * finds nothing is passed over, so an unexpected answer ends as empty text or no counts instead of
 * an error.
 */
#include "TarvikMacApp/Pipeline/Shape.hpp"

#include "TarvikKit/Model/ModelTable.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Json.hpp"

namespace TarvikMacChatRun {

namespace {

using tarvik::json::Value;
using tarvik::wire::arrayMember;
using tarvik::wire::integerMember;
using tarvik::wire::member;
using tarvik::wire::objectMember;
using tarvik::wire::stringMember;

// The "text" of every Gemini part under candidates[].content.parts, thought parts left out.
std::string shapeGeminiText(const Value& answer)
{
    std::string text;
    const Value* candidates = arrayMember(answer, "candidates");
    if (!candidates)
        return text;
    // Texts of several candidates run together in one string; a candidate without content or parts
    // adds nothing and does not stop the loop.
    for (const Value& candidate : *candidates) {
        const Value* content = objectMember(candidate, "content");
        const Value* parts = content ? arrayMember(*content, "parts") : nullptr;
        if (!parts)
            continue;
        for (const Value& part : *parts) {
            // Only a boolean true marks a thought part. The type is tested before the value is
            // read, so a "thought" of another type leaves the part in the reply.
            const Value* thought = member(part, "thought");
            if (thought && thought->is_boolean() && thought->get<bool>())
                continue;
            if (const std::string* piece = stringMember(part, "text"))
                text += *piece;
        }
    }
    return text;
}

// Every string "text" of the elements of the array `key`.
std::string shapeTextsIn(const Value& object, std::string_view key)
{
    std::string text;
    // Pieces are joined with nothing between them: elements with "Hel" and "lo" give "Hello".
    // Elements without a text are skipped.
    if (const Value* elements = arrayMember(object, key))
        for (const Value& element : *elements)
            if (const std::string* piece = stringMember(element, "text"))
                text += *piece;
    return text;
}

} // namespace

Shape::Shape(std::string_view model) : m_kind(tarvik::wire::shapeOf(model))
{}

std::string Shape::text(const Value& answer) const
{
    switch (m_kind) {
    case Kind::anthropicMessages: return shapeTextsIn(answer, "content");
    case Kind::chatCompletions: {
        std::string text;
        if (const Value* choices = arrayMember(answer, "choices"))
            for (const Value& choice : *choices)
                if (const Value* message = objectMember(choice, "message"))
                    if (const std::string* piece = stringMember(*message, "content"))
                        text += *piece;
        return text;
    }
    case Kind::openAIResponses: {
        // A filled "output_text" is returned alone; the walk over "output" below is the fallback
        // when it is missing or empty, so the two sources are never added together.
        if (const std::string* whole = stringMember(answer, "output_text"); whole && !whole->empty())
            return *whole;
        std::string text;
        if (const Value* items = arrayMember(answer, "output"))
            for (const Value& item : *items) {
                // An item without a type is kept; just those marked "reasoning" are left out of
                // the reply.
                const std::string* type = stringMember(item, "type");
                if (type && *type == "reasoning")
                    continue;
                text += shapeTextsIn(item, "content");
            }
        return text;
    }
    case Kind::geminiContents: return shapeGeminiText(answer);
    }
    return {};
}

std::optional<std::pair<std::int64_t, std::int64_t>> Shape::usage(const Value& answer) const
{
    const bool gemini = m_kind == Kind::geminiContents;
    const Value* usage = objectMember(answer, gemini ? "usageMetadata" : "usage");
    if (!usage)
        return std::nullopt;
    // These defaults serve both the Anthropic messages and the OpenAI responses formats; the other
    // two kinds replace them below.
    std::string_view inputKey = "input_tokens";
    std::string_view outputKey = "output_tokens";
    if (m_kind == Kind::chatCompletions) {
        inputKey = "prompt_tokens";
        outputKey = "completion_tokens";
    } else if (gemini) {
        inputKey = "promptTokenCount";
        outputKey = "candidatesTokenCount";
    }
    const auto input = integerMember(*usage, inputKey);
    const auto output = integerMember(*usage, outputKey);
    // The test is for presence, not for zero: counts of 12 and 0 give (12, 0), while 12 with no
    // output count gives nothing.
    if (!input || !output)
        return std::nullopt;
    return std::pair{*input, *output};
}

} // namespace TarvikMacChatRun

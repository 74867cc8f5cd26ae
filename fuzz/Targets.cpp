#include "Targets.hpp"

#include "TarvikEngine/Web.hpp"
#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Agent/AgentMessage.hpp"
#include "TarvikKit/Agent/WorkItem.hpp"
#include "TarvikKit/Model/AnthropicAdapter.hpp"
#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/EventStreamReader.hpp"
#include "TarvikKit/Model/GeminiAdapter.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
#include "TarvikKit/Model/ModelFailure.hpp"
#include "TarvikKit/Model/OpenAICompatibleAdapter.hpp"
#include "TarvikKit/Model/OpenAIResponsesAdapter.hpp"
#include "TarvikKit/Model/OpenAIStream.hpp"
#include "TarvikKit/Trust/SecretScanner.hpp"
#include "TarvikMacApp/Agents/OrbBuilderReader.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikMacApp/Pipeline/Routing.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/InlineMarkdown.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <array>
#include <stdexcept>

namespace tarvik::fuzz {
namespace {

// The bytes split in two at a position taken from the first byte, so that readers fed in pieces
// see every kind of boundary.
std::pair<std::string_view, std::string_view> splitByFirstByte(std::string_view input)
{
    if (input.empty())
        return {input, input};
    const std::size_t at = static_cast<unsigned char>(input.front()) % input.size();
    const std::string_view rest = input.substr(1);
    return {rest.substr(0, at), rest.substr(std::min(at, rest.size()))};
}

void jsonText(std::string_view input)
{
    try {
        // What was read writes out as text that reads back to the same text.
        const std::string text = json::dump(json::parse(input));
        if (json::dump(json::parse(text)) != text)
            throw std::logic_error("JSON text changed on a round trip");
    } catch (const json::DecodeError&) {}
}

template <class Record>
void record(std::string_view input)
{
    try {
        const Record value = json::decode<Record>(json::parse(input));
        json::encode(value);
    } catch (const json::DecodeError&) {}
}

void records(std::string_view input)
{
    record<TarvikAgentDefinition>(input);
    record<TarvikAgentMessage>(input);
    record<TarvikWorkItem>(input);
}

void eventStream(std::string_view input)
{
    const auto [first, second] = splitByFirstByte(input);
    const TarvikAnthropicStream anthropic;
    const TarvikOpenAIStream openAI;
    const TarvikGeminiStream gemini;
    const std::array<const TarvikStreamDecoder*, 3> decoders{&anthropic, &openAI, &gemini};
    TarvikEventStreamReader reader;
    std::vector<TarvikStreamEvent> events;
    for (const std::string_view chunk : {first, second})
        for (const std::string_view payload : reader.accept(chunk))
            for (const TarvikStreamDecoder* decoder : decoders)
                decoder->events(payload, events);
}

void adapterReplies(std::string_view input)
{
    const TarvikAnthropicAdapter anthropic("https://anthropic.invalid");
    const TarvikOpenAICompatibleAdapter openAI("openai", "https://openai.invalid", true);
    const TarvikOpenAIResponsesAdapter responses("openai", "https://responses.invalid");
    const TarvikGeminiAdapter gemini("https://gemini.invalid");
    const std::array<const TarvikProviderAdapter*, 4> adapters{&anthropic, &openAI, &responses, &gemini};
    for (const TarvikProviderAdapter* adapter : adapters) {
        // A body that is not JSON is reported with the JSON reader's own error, as documented.
        try {
            adapter->decode(input);
        } catch (const TarvikModelFailure&) {
        } catch (const json::DecodeError&) {}
        adapter->failure(400, input);
        adapter->failure(429, input);
    }
}

void inlineMarkdown(std::string_view input)
{
    InlineMarkdown::plainText(InlineMarkdown::parse(input));
}

void textHelpers(std::string_view input)
{
    const std::string valid = text::replacingInvalidUtf8(input);
    if (!text::isValidUtf8(valid))
        throw std::logic_error("replacingInvalidUtf8 left invalid UTF-8");
    text::graphemes(valid);
    text::prefix(valid, static_cast<std::int64_t>(input.size() % 7));
    text::suffix(valid, static_cast<std::int64_t>(input.size() % 5));
    text::lines(valid);
    text::trimmingWhitespaceAndNewlines(valid);
    text::lowercased(valid);
    text::nfc(valid);
    text::latin1ToUtf8(input);
}

void secretScanner(std::string_view input)
{
    TarvikSecretScanner::scan(input);
    TarvikSecretScanner::redact(input);
}

void readableMarkup(std::string_view input)
{
    TarvikWeb::readable(input);
}

void webAddresses(std::string_view input)
{
    try {
        TarvikWeb::check(input);
    } catch (const TarvikWebError&) {}
    TarvikWeb::isPublic(input);
    TarvikWeb::isPublicIP(input);
}

// A model's answer, read by every reader of the chat pipeline in every wire shape.
void modelAnswers(std::string_view input)
{
    TarvikMacChatRun::reason(input);
    TarvikOrbBuilderReader::json(input);
    TarvikMacRouting::handoff(std::string(input), {"forge"});
    TarvikMacTooling::Call{"run_command", std::string(input)}.command();
    const std::optional<json::Value> object = json::parseOrNothing(input);
    if (!object)
        return;
    TarvikMacChatRun::envelope(*object);
    for (const std::string_view model : {"claude", "gpt", "grok", "gemini"}) {
        const TarvikMacChatRun::Shape shape(model);
        shape.delta(*object);
        shape.text(*object);
        shape.usage(*object);
        TarvikMacTooling::Collector collector;
        collector.read(*object, shape.kind());
        collector.read(*object, shape.kind());
    }
}

constexpr std::array all{
    Target{"json", jsonText},
    Target{"records", records},
    Target{"event-stream", eventStream},
    Target{"adapter-replies", adapterReplies},
    Target{"inline-markdown", inlineMarkdown},
    Target{"text", textHelpers},
    Target{"secret-scanner", secretScanner},
    Target{"readable", readableMarkup},
    Target{"web-addresses", webAddresses},
    Target{"model-answers", modelAnswers},
};

} // namespace

std::span<const Target> targets()
{
    return all;
}

} // namespace tarvik::fuzz

#include "TarvikKit/Model/ModelTable.hpp"

#include "TarvikPlatform/Text.hpp"

#include <array>

namespace tarvik::wire {

namespace {

using Shape = TarvikWireShape;
using Vendor = TarvikModelVendor;

constexpr std::string_view chatMark = "-openai";

// One row per rule on the lower-cased id; the first row whose prefix, inner text and ending all
// match decides. An empty inner text or ending matches any id.
struct Row {
    std::string_view prefix;
    std::string_view contains;
    std::string_view endsWith;
    ModelIdentity identity;
};

constexpr std::array rows{
    Row{"claude-opus", "", "", {Shape::anthropicMessages, Vendor::anthropic, "anthropic", true}},
    Row{"claude", "", "", {Shape::anthropicMessages, Vendor::anthropic, "anthropic", false}},
    // Google serves its larger models and the ids marked for it in the chat-completions shape too.
    Row{"gemini", "pro", "", {Shape::chatCompletions, Vendor::google, "openai", false}},
    Row{"gemini", "", chatMark, {Shape::chatCompletions, Vendor::google, "openai", false}},
    Row{"gemini", "", "", {Shape::geminiContents, Vendor::google, "google", false}},
    Row{"gpt", "codex", "", {Shape::openAIResponses, Vendor::openAI, "openai-responses", false}},
    Row{"gpt", "", "", {Shape::chatCompletions, Vendor::openAI, "openai", false}},
    Row{"o1", "", "", {Shape::chatCompletions, Vendor::openAI, "openai", false}},
    Row{"o3", "", "", {Shape::chatCompletions, Vendor::openAI, "openai", false}},
    Row{"o4", "", "", {Shape::chatCompletions, Vendor::openAI, "openai", false}},
    Row{"grok", "", "", {Shape::openAIResponses, Vendor::xai, "openai-responses", false}},
    Row{"kimi", "", "", {Shape::chatCompletions, Vendor::moonshot, "kimi", true}},
};

constexpr ModelIdentity unknown{Shape::chatCompletions, Vendor::ownServer, "openai", false};

} // namespace

ModelIdentity identify(std::string_view model)
{
    const std::string id = text::lowercased(model);
    for (const Row& row : rows)
        if (id.starts_with(row.prefix) && id.find(row.contains) != std::string::npos && id.ends_with(row.endsWith))
            return row.identity;
    return unknown;
}

std::string servedName(std::string_view model)
{
    if (identify(model).vendor == Vendor::google && text::lowercased(model).ends_with(chatMark))
        model.remove_suffix(chatMark.size());
    return std::string(model);
}

} // namespace tarvik::wire

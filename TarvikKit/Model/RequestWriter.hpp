#pragma once

#include "TarvikKit/Model/WireShape.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TarvikModelRequest;

namespace tarvik::wire {

// What the one who sends a body decides about it.
struct BodyOptions {
    // Whether the turn's effort is written into the body. The backend's build function writes the
    // effort itself, per provider, from the envelope around the body: a body for it leaves the
    // effort out but keeps the reasoning the provider wants back when thinking is on.
    bool effortInBody = true;
    // Whether a chat-completions provider takes "reasoning_effort" (Moonshot does not).
    bool acceptsReasoningEffort = true;
    // Whether an Anthropic turn that holds only text is written as that text rather than as a
    // list of one text block, as the generation service's text tools send it.
    bool textTurnsPlain = false;

    // The effort is already the provider's own word ("xhigh", Moonshot's "disabled") and is
    // written as it is: Anthropic's output effort, the OpenAI formats' reasoning effort. Anthropic's
    // thinking then comes from `thinking` alone, not from the effort table.
    bool effortVerbatim = false;
    // Anthropic thinking asked for outright and shown summarised, as the app builder streams it to
    // the person: with a budget, or as much as the model sees fit.
    struct Thinking {
        std::optional<std::int64_t> budgetTokens;
    };
    std::optional<Thinking> thinking = std::nullopt;
    // Anthropic: the system text as one block the provider keeps in its prompt cache, so the long
    // system text of every turn of a build is read once.
    bool systemCached = false;
    // Chat completions: Moonshot's thinking switch, off only for the effort "disabled", which it
    // takes in place of a reasoning effort.
    bool thinkingSwitch = false;
    // Responses: the assistant's turns written as input text too, as the generation service takes
    // the app builder's conversation.
    bool assistantTextAsInput = false;
};

// The provider body of one model turn in `shape`: the one writer of every shape, used alike by the
// adapters that call a provider themselves and by the application's road through the backend. The
// address, the key and the streaming switch belong to whoever sends it. A turn without an output
// cap leaves the length to the provider, except where the shape requires one.
json::Value requestBody(TarvikWireShape shape, const TarvikModelRequest& request, const BodyOptions& options = {});

// The headers of an Anthropic Messages call made with `key`, in the order they are sent.
std::vector<http::Header> anthropicHeaders(const std::string& key);

} // namespace tarvik::wire

#pragma once

#include "TarvikKit/Model/WireShape.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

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
};

// The provider body of one model turn in `shape`: the one writer of every shape, used alike by the
// adapters that call a provider themselves and by the application's road through the backend. The
// address, the key and the streaming switch belong to whoever sends it. A turn without an output
// cap leaves the length to the provider, except where the shape requires one.
json::Value requestBody(TarvikWireShape shape, const TarvikModelRequest& request, const BodyOptions& options = {});

} // namespace tarvik::wire

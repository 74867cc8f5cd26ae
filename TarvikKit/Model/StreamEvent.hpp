#pragma once

#include "TarvikKit/Model/ModelFailure.hpp"
#include "TarvikKit/Model/StopReason.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// One piece of a streamed model answer, as a stream decoder reads it from a provider's payload.
// Tool-call keys name a call within one stream only.
struct TarvikStreamEvent {
    struct Text {
        std::string text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Thinking {
        std::string text;
        friend bool operator==(const Thinking&, const Thinking&) = default;
    };
    // The thinking since the last block of it ends here, signed: the provider wants the block back
    // unchanged, signature and all, beside the tool results it led to.
    struct ThinkingSigned {
        std::string signature;
        friend bool operator==(const ThinkingSigned&, const ThinkingSigned&) = default;
    };
    // A block of thinking the provider sent only encrypted; it goes back as it came.
    struct ThinkingRedacted {
        std::string data;
        friend bool operator==(const ThinkingRedacted&, const ThinkingRedacted&) = default;
    };
    struct ToolBegan {
        std::string key;
        std::string callID;
        std::string tool;
        // The provider's signature of the call, which it wants back beside the call; empty when
        // the call is not signed.
        std::string signature = {};
        friend bool operator==(const ToolBegan&, const ToolBegan&) = default;
    };
    struct ToolArguments {
        std::string key;
        std::string fragment;
        friend bool operator==(const ToolArguments&, const ToolArguments&) = default;
    };
    struct ToolEnded {
        std::string key;
        // The whole arguments, when the provider repeats them at the end; a call whose fragments
        // never came takes them.
        std::string arguments = {};
        friend bool operator==(const ToolEnded&, const ToolEnded&) = default;
    };
    struct Finished {
        TarvikStopReason reason;
        friend bool operator==(const Finished&, const Finished&) = default;
    };
    struct Usage {
        std::optional<std::int64_t> input;
        std::optional<std::int64_t> output;
        // Input read from the provider's prompt cache, on top of `input`.
        std::optional<std::int64_t> cachedInput = {};
        friend bool operator==(const Usage&, const Usage&) = default;
    };

    // The provider's own end of the answer arrived; a stream that stops without it was cut off.
    struct Ended {
        // The whole answer's text, when the provider repeats it at the end; a reader that got no
        // text pieces takes it.
        std::string text = {};
        friend bool operator==(const Ended&, const Ended&) = default;
    };
    // The provider reported, inside the stream, that the answer failed.
    struct Failed {
        TarvikModelFailure failure;
        // The provider's own words, empty when it gave none.
        std::string message = {};
        friend bool operator==(const Failed&, const Failed&) = default;
    };

    std::variant<Text, Thinking, ThinkingSigned, ThinkingRedacted, ToolBegan, ToolArguments, ToolEnded, Finished, Usage,
                 Ended, Failed>
        value;

    friend bool operator==(const TarvikStreamEvent&, const TarvikStreamEvent&) = default;
};

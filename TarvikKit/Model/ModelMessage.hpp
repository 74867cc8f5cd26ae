#pragma once

#include "TarvikKit/Model/Role.hpp"

#include <string>
#include <vector>

// One message of a provider-neutral model conversation.
struct TarvikModelMessage {
    // A tool call the model asked for; the arguments stay unparsed JSON text.
    struct Call {
        std::string id;
        std::string tool;
        std::string argumentsJSON;
        friend bool operator==(const Call&, const Call&) = default;
    };

    // A photo the person sent with the message.
    struct Image {
        std::string mediaType;
        // The photo's bytes in base64, as the providers take them.
        std::string base64;
        friend bool operator==(const Image&, const Image&) = default;
    };

    // The outcome of one earlier call, handed back to the model.
    struct Result {
        std::string callID;
        std::string content;
        bool isError;
        friend bool operator==(const Result&, const Result&) = default;
    };

    TarvikRole role;
    std::string text;
    std::vector<Call> toolCalls;
    std::vector<Result> toolResults;
    // Reasoning of an assistant answer that its provider wants back, unchanged, when the
    // conversation goes on after a tool call: each the JSON text of one object, an Anthropic
    // thinking block or a Gemini call's signature with the id of its call. Each adapter reads
    // only its own kind.
    std::vector<std::string> reasoningBlocks{};
    // Written ahead of the text where the format takes photos (Anthropic's, and the chat-completions
    // body that carries the same blocks); the other formats send the text alone.
    std::vector<Image> images{};

    static TarvikModelMessage user(std::string text) { return {TarvikRole::user, std::move(text), {}, {}}; }
    static TarvikModelMessage assistant(std::string text) { return {TarvikRole::assistant, std::move(text), {}, {}}; }

    friend bool operator==(const TarvikModelMessage&, const TarvikModelMessage&) = default;
};

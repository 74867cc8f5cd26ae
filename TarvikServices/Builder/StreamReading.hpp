#pragma once

#include "TarvikKit/Model/StreamDecoder.hpp"
#include "TarvikKit/Model/StreamEvent.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikServices/Builder/Agent.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TarvikAppBuilderAgent::Outgoing {
    tarvik::http::Request request;
    // Sent to the backend's build function: only its answers carry the person's credit balance.
    bool viaBackend = false;
};

namespace tarvik::builder {

// What a provider's answer may hold before it is cut off: it is outside input.
inline constexpr std::size_t maxErrorBodyBytes = std::size_t(64) << 10;
inline constexpr std::size_t maxReplyBytes = std::size_t(8) << 20;
inline constexpr std::size_t maxLineBytes = std::size_t(8) << 20;

// Appends a piece of reply or thought text; past the bound the call ends as a reply cut off.
void appendBounded(std::string& text, std::string_view piece);

// Receives each line of a stream; false ends the reading at once.
using OnStreamLine = std::function<bool(std::string_view line)>;
// Receives the head and at most `maxErrorBodyBytes` of an answer whose status is not 2xx, and
// throws what it stands for.
using OnErrorAnswer = std::function<void(const http::Response& head, const std::string& body)>;

// Sends the request and reads its answer: a 2xx answer as lines (LF, CR or CR LF, empty lines
// left out), anything else through `onError`. A transfer that fails before the answer begins is
// the builder's `network` error worded for the provider and host; one that fails later, or is
// cancelled, is thrown as it is.
void readStream(http::Client& client, const TarvikAppBuilderAgent::Outgoing& outgoing, std::string_view provider,
                std::string_view host, const OnErrorAnswer& onError, const OnStreamLine& onLine, std::stop_token stop);

// Whether an answer the backend's build function gave on this thread, since `forgetRecorded`, came
// from its recordings rather than from a model. A build runs its calls on one worker, so the mark
// is that build's own.
void forgetRecorded();
bool answeredFromRecording();
// Keeps the balance an answer of the build function carries, and its mark of a recording.
void noteBackendAnswer(const http::Response& head);

// The payload of a server-sent "data: " line (the space belongs to the prefix), trimmed of spaces
// and tabs; nothing for any other line.
std::optional<std::string_view> dataPayload(std::string_view line);

// The events of one line of a stream, into `events` (emptied first; a line other than a "data: "
// line has none); false at the "[DONE]" that ends the stream. `events` is the caller's so that one
// list serves the whole stream.
inline bool decodeLine(std::string_view line, const TarvikStreamDecoder& decoder,
                       std::vector<TarvikStreamEvent>& events)
{
    events.clear();
    const auto payload = dataPayload(line);
    if (payload && *payload == "[DONE]")
        return false;
    if (payload)
        decoder.events(*payload, events);
    return true;
}

// The member of a JSON object; nothing when it is not an object or lacks the key.
const json::Value* member(const json::Value& object, const char* key);

// "HTTP <status> (<model>): <detail>".
std::string httpFailure(int status, std::string_view model, std::string_view detail);

} // namespace tarvik::builder

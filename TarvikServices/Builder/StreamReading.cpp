/*
 * Runs one streaming request and hands its answer on: a 2xx body is cut into lines for onLine,
 * another body is gathered up to a bound for onError. The callbacks leave the transfer by throwing
 * StopReading, which readStream catches, so reading can end before the answer does. A thread-local
 * mark remembers whether a backend answer came from a recording; forgetRecorded must run before a
 * build for the mark to speak of that build alone.
 */
#include "TarvikServices/Builder/StreamReading.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Builder/LineCutter.hpp"
#include "TarvikServices/ModelCatalogue/ServerCredits.hpp"

#include <optional>

namespace tarvik::builder {
namespace {

// Thrown from inside the transfer to stop reading: the stream said it was done, or an error
// answer has given all of itself that is kept.
struct StopReading {};

// The header the backend marks an answer from its recordings with.
constexpr std::string_view recordedHeader = "X-Tarvik-Recorded";

thread_local bool recordedSeen = false;

} // namespace

void forgetRecorded()
{
    recordedSeen = false;
}

bool answeredFromRecording()
{
    return recordedSeen;
}

void noteBackendAnswer(const http::Response& head)
{
    TarvikServerCredits::note(&head);
    // The mark is only set here, never cleared, so one recorded answer among several keeps it
    // until forgetRecorded.
    if (head.status >= 200 && head.status <= 299 && head.header(recordedHeader) == "1")
        recordedSeen = true;
}

void appendBounded(std::string& text, std::string_view piece)
{
    // Checked before appending, so a refused piece leaves the text as it was. Taking the minimum
    // keeps the unsigned subtraction from wrapping if the text is already past the bound.
    if (piece.size() > maxReplyBytes - std::min(text.size(), maxReplyBytes))
        throw TarvikAgentError::truncated();
    text.append(piece);
}

std::optional<std::string_view> dataPayload(std::string_view line)
{
    constexpr std::string_view prefix = "data: ";
    if (!line.starts_with(prefix))
        return std::nullopt;
    line.remove_prefix(prefix.size());
    const auto first = line.find_first_not_of(" \t");
    // A blank payload is an empty view, distinct from the nothing returned for a line without the
    // prefix.
    if (first == std::string_view::npos)
        return std::string_view();
    const auto last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
}

const json::Value* member(const json::Value& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string httpFailure(int status, std::string_view model, std::string_view detail)
{
    return "HTTP " + std::to_string(status) + " (" + std::string(model) + "): " + std::string(detail);
}

void readStream(http::Client& client, const TarvikAppBuilderAgent::Outgoing& outgoing, std::string_view provider,
                std::string_view host, const OnErrorAnswer& onError, const OnStreamLine& onLine, std::stop_token stop)
{
    std::optional<http::Response> head;
    std::string errorBody;
    TarvikLineCutter cutter(maxLineBytes);
    bool ended = false;
    const auto deliver = [&](std::string_view line) {
        if (!onLine(line)) {
            ended = true;
            throw StopReading{};
        }
    };
    const auto succeeded = [&] { return head && head->status >= 200 && head->status <= 299; };

    http::BodyHandler handler;
    handler.onHead = [&](const http::Response& response) {
        head = response;
        if (outgoing.viaBackend)
            noteBackendAnswer(response);
    };
    handler.onChunk = [&](std::string_view chunk) {
        if (succeeded())
            return cutter.feed(chunk, deliver);
        // Cannot wrap: the transfer is stopped as soon as the body reaches the bound exactly.
        const std::size_t room = maxErrorBodyBytes - errorBody.size();
        errorBody.append(chunk.substr(0, room));
        if (errorBody.size() == maxErrorBodyBytes)
            throw StopReading{};
    };
    try {
        client.stream(outgoing.request, handler, stop);
    } catch (const StopReading&) {
    } catch (const http::Error& error) {
        if (error.kind == http::Error::Kind::cancelled || head)
            throw;
        throw TarvikAgentError::network(TarvikAppBuilderAgent::reason(error, provider, host));
    }
    if (!head)
        throw TarvikAgentError::network(
            TarvikAppBuilderAgent::reason(http::Error(http::Error::Kind::other, "no answer"), provider, host));
    if (!succeeded()) {
        onError(*head, errorBody);
        return;
    }
    if (ended)
        return;
    // The last line may lack a line end; finish hands it over, and a stop asked for there has
    // nothing left to interrupt.
    try {
        cutter.finish(deliver);
    } catch (const StopReading&) {}
}

} // namespace tarvik::builder

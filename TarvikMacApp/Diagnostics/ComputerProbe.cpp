/*
 * Sends one request built from the command line to the backend's computer function and ends the
 * process with a status telling how that went. The body is put together first; after that, control
 * passes between workers and the jobs they return. One worker reads the kept sign-in, its job
 * restores it, and only then does a second worker ask the same sign-in object for a token and make
 * the call. The answer becomes an Outcome, either an excerpt of the body or the result of saving
 * its image, and that is printed before the end callback runs.
 */
#include "TarvikMacApp/Diagnostics/ComputerProbe.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <system_error>

namespace TarvikMacComputerProbe {

namespace {

using tarvik::json::Value;
using Job = tarvik::WorkHandoff::Job;

constexpr std::size_t computerProbeShown = 1200;

// Empty pieces are dropped, so "a,,b," gives "a" and "b". The views point into `text`, which must
// outlive the result.
std::vector<std::string_view> computerProbePieces(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    // `start` may equal the size, after a trailing separator for example; the search then finds
    // nothing and the next start lies past the end. Without a further separator `end` is the size,
    // so the last piece is taken and the loop stops.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// An optional sign and digits only, within the signed 64-bit range.
std::optional<std::int64_t> computerProbeInteger(std::string_view text)
{
    const std::string_view digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // std::from_chars takes a minus sign but no plus sign, so a plus is cut off first: "+5" is
    // parsed as "5", while "-5" goes in whole.
    const std::string_view parsed = text[0] == '+' ? digits : text;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    // Digits alone do not prove that the number fits: 9223372036854775808 passes the check above
    // but is out of range here, and inputObject then sends it as text.
    if (error != std::errc() || end != parsed.data() + parsed.size())
        return std::nullopt;
    return value;
}

// Takes the argument right after the first occurrence of `flag`, whatever it looks like, even
// another flag. A flag that comes last has no value.
std::optional<std::string> computerProbeValue(const std::vector<std::string>& arguments, const std::string& flag)
{
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end() || std::next(found) == arguments.end())
        return std::nullopt;
    return *std::next(found);
}

// What the probe ends with: lines for standard output, whether they also go to standard error,
// and the status.
struct Outcome {
    std::vector<std::string> lines;
    bool alsoToErrors = false;
    int status = 0;
};

// Turns an answer into a saved file. Invalid JSON, an answer that is no object, a missing or
// non-text "image" and undecodable base64 all lead to the same "no image" line with status 0; only
// a failed write gives status 1.
Outcome computerProbeSave(const std::string& start, const std::string& body, const std::string& path)
{
    const auto answer = tarvik::json::parseOrNothing(body);
    const Value* image = answer && answer->is_object() && answer->contains("image") ? &answer->at("image") : nullptr;
    const auto bytes = image && image->is_string() ? tarvik::base64Decode(image->get<std::string>()) : std::nullopt;
    // Standard output may be this very file: the line must not be lost when the file is replaced.
    if (!bytes)
        return {{start + ": no image in the answer"}, true, 0};
    try {
        tarvik::writeAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                {.permissions = std::filesystem::perms(0644)});
    } catch (const tarvik::FileError& error) {
        const std::string reason = error.code ? error.code.message() : error.reason;
        return {{"could not write " + path + ": " + reason}, true, 1};
    }
    return {{start + ": wrote " + std::to_string(bytes->size()) + " bytes to " + path}, true, 0};
}

// Standard output is flushed before `end` is called, because `end` finishes the process and
// buffered lines could otherwise be lost.
void computerProbeFinish(const Outcome& outcome, const std::function<void(int)>& end)
{
    for (const std::string& line : outcome.lines) {
        std::printf("%s\n", tarvik::text::terminalText(line, tarvik::text::LineBreaks::kept).c_str());
        if (outcome.alsoToErrors)
            std::fprintf(stderr, "%s\n", tarvik::text::terminalText(line, tarvik::text::LineBreaks::kept).c_str());
    }
    std::fflush(stdout);
    end(outcome.status);
}

} // namespace

Value inputObject(std::string_view list)
{
    Value object = Value::object();
    for (const std::string_view piece : computerProbePieces(list, ',')) {
        const std::size_t equals = piece.find('=');
        // A piece needs at least one character on both sides of its first "=". From
        // "n=5,k=,=3,a=b=c" this keeps n as the number 5 and a as the text "b=c"; "k=" and "=3"
        // are skipped.
        if (equals == 0 || equals == std::string_view::npos || equals + 1 == piece.size())
            continue;
        const std::string key(piece.substr(0, equals));
        const std::string_view value = piece.substr(equals + 1);
        if (const auto number = computerProbeInteger(value))
            object[key] = *number;
        else
            object[key] = std::string(value);
    }
    return object;
}

Value request(const std::string& verb, const std::optional<std::string>& sandbox,
              const std::vector<std::string>& arguments)
{
    Value body = {{"verb", verb}};
    if (sandbox)
        body["sandbox"] = *sandbox;
    // "-cmd" wins over "-input" when both are given, and with neither the request carries no
    // "body" key at all.
    if (const auto command = computerProbeValue(arguments, "-cmd"))
        body["body"] = Value{{"command", *command}};
    else if (const auto input = computerProbeValue(arguments, "-input"))
        body["body"] = inputObject(*input);
    return body;
}

std::string excerpt(std::string_view body)
{
    const std::string_view head = body.substr(0, computerProbeShown);
    // The cut counts bytes, not characters, so a longer body may be cut inside a multi-byte
    // character; the head then fails the check and the result is empty.
    return tarvik::text::isValidUtf8(head) ? std::string(head) : std::string();
}

void run(const Context& context, const std::string& verb, const std::optional<std::string>& sandbox,
         const std::vector<std::string>& arguments)
{
    const Value body = request(verb, sandbox, arguments);
    const auto out = computerProbeValue(arguments, "-out");
    // The context is copied into each step, but its sign-in and work members are references, so
    // their owners have to outlive the whole chain.
    context.work.start([context, body, verb, out](std::stop_token) -> Job {
        const auto kept = TarvikOrbAuth::keptSignIn();
        return [context, body, verb, out, kept] {
            context.auth.restore(kept);
            context.work.start([context, body, verb, out](std::stop_token stop) -> Job {
                const auto token = context.auth.accessToken(stop);
                const auto key = TarvikSupabaseConfig::anonKey();
                if (!token || !key)
                    return [end = context.end] { computerProbeFinish({{"computer: no session"}, false, 1}, end); };
                tarvik::http::Response answer;
                try {
                    answer = context.client->send({.method = "POST",
                                                   .url = TarvikSupabaseConfig::projectURL() + "/functions/v1/computer",
                                                   .headers = {{"apikey", *key},
                                                               {"Authorization", "Bearer " + *token},
                                                               {"content-type", "application/json"}},
                                                   .body = tarvik::json::dump(body),
                                                   .timeout = std::chrono::seconds(240)},
                                                  stop);
                } catch (const tarvik::http::Error&) {
                    return [end = context.end] { computerProbeFinish({{"computer: no response"}, false, 1}, end); };
                }
                const std::string start = "computer " + verb + " HTTP " + std::to_string(answer.status);
                // With "-out" the answer is searched for an image whatever its HTTP status.
                // Without it the status and excerpt are printed and the process ends with 0, even
                // for an HTTP error status.
                const Outcome outcome = out ? computerProbeSave(start, answer.body, *out)
                                            : Outcome{{start + ": " + excerpt(answer.body)}, false, 0};
                return [outcome, end = context.end] { computerProbeFinish(outcome, end); };
            });
        };
    });
}

} // namespace TarvikMacComputerProbe

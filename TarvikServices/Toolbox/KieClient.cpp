/*
 * Starts generation jobs at the hosted service, polls them until they end and picks the result
 * links out of their records. Both kinds of job are started through one path that builds the
 * request, reads a bounded reply, checks the HTTP status and then the service's own code, and
 * takes out the job's id. Waiting repeats the status request with that id and the same kind,
 * riding out passing failures until a deadline. The small JSON readers here are shared with the
 * writing route, and several return references into the reply, which must outlive them.
 */
#include "TarvikServices/Toolbox/KieClient.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Providers/ProviderAddress.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"
#include "TarvikServices/Toolbox/KieReplyReading.hpp"
#include "TarvikServices/Toolbox/ToolArtifact.hpp"

#include <cmath>
#include <limits>

namespace {

using Json = tarvik::json::Value;

// Reads a code written as an integer or a float, so 200 and 200.0 both give 200, while the text
// "200" gives nothing. The bounds come before the casts because converting a float that does not
// fit an int is undefined.
std::optional<int> kieCodeOf(const Json& value)
{
    if (value.is_number_integer()) {
        const auto code = value.get<std::int64_t>();
        if (code >= std::numeric_limits<int>::min() && code <= std::numeric_limits<int>::max())
            return static_cast<int>(code);
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const double code = value.get<double>();
        if (std::isfinite(code) && std::abs(code) < 1e9)
            return static_cast<int>(std::trunc(code));
    }
    return std::nullopt;
}

// Collects web addresses depth first from strings at any level, appending to what links already
// holds. Duplicates are kept.
void kieWalkForURLs(const Json& value, std::vector<std::string>& links)
{
    if (value.is_string()) {
        auto text = value.get<std::string>();
        if (tarvik::isWebAddress(text))
            links.push_back(std::move(text));
    } else if (value.is_array() || value.is_object()) {
        for (const auto& element : value)
            kieWalkForURLs(element, links);
    }
}

// The texts of a list that are http or https links; a reply chooses what is fetched, so nothing
// else is ever taken for a result.
std::vector<std::string> kieWebLinks(const Json* list, const char* textKey = nullptr)
{
    // Without textKey the elements themselves must be strings; with it they are objects holding
    // the link under that key. Elements of another shape are skipped, and a missing list gives no
    // links.
    std::vector<std::string> links;
    if (!list || !list->is_array())
        return links;
    for (const auto& element : *list) {
        const auto text = textKey ? tarvik::kie::text(element, textKey)
                                  : (element.is_string() ? std::optional(element.get<std::string>()) : std::nullopt);
        if (text && tarvik::isWebAddress(*text))
            links.push_back(*text);
    }
    return links;
}

} // namespace

namespace tarvik::kie {

// The pointer leads into the object given and lasts no longer than it. A value that is not an
// object gives null, so callers need not check the type first; a member that is present but JSON
// null still gives a pointer.
const json::Value* member(const json::Value& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> text(const json::Value& object, const char* key)
{
    const json::Value* found = member(object, key);
    if (!found || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// Gives the "data" object when there is one, else the reply itself, so later lookups work for
// wrapped and bare replies alike. The result refers into reply, which the caller must keep alive.
const json::Value& record(const json::Value& reply)
{
    const json::Value* data = member(reply, "data");
    return data && data->is_object() ? *data : reply;
}

// "state" wins over "status", and "SUCCESS" becomes "success". With neither, the word is empty,
// which the polling loops treat as not yet finished.
std::string stateWord(const json::Value& record)
{
    return text::lowercased(kie::text(record, "state").value_or(kie::text(record, "status").value_or("")));
}

// Error texts are built from this, so a body that is not valid UTF-8 is dropped whole instead of
// being carried into a message.
std::string bodyText(std::string_view body)
{
    return text::isValidUtf8(body) ? std::string(body) : std::string();
}

void throwCancelled()
{
    throw http::Error(http::Error::Kind::cancelled, "The wait for Kie.ai was cancelled.");
}

} // namespace tarvik::kie

// When no clock is given, the aliasing shared_ptr points at the shared steady clock without owning
// it, so nothing tries to delete that object.
TarvikKieClient::TarvikKieClient(std::shared_ptr<tarvik::http::Client> session, TarvikPageFetch::Fetcher fetchPage,
                                 Sleep sleep, std::shared_ptr<const tarvik::MonotonicClock> clock)
    : session(std::move(session)),
      fetchPage(std::move(fetchPage)),
      sleep(std::move(sleep)),
      m_clock(clock ? std::move(clock)
                    : std::shared_ptr<const tarvik::MonotonicClock>(std::shared_ptr<void>(),
                                                                    &tarvik::SteadyClock::shared()))
{}

TarvikKieClient::Sleep TarvikKieClient::steadySleep()
{
    return [](double seconds, std::stop_token stop) {
        if (!tarvik::sleepFor(std::chrono::duration<double>(seconds), std::move(stop)))
            tarvik::kie::throwCancelled();
    };
}

bool TarvikKieClient::isConfigured()
{
    return TarvikKieConfig::isConfigured();
}

// A given key is used even when it is empty: an empty one throws noKey and does not fall back to
// the stored key.
std::string TarvikKieClient::keyOrThrow(const std::optional<std::string>& given)
{
    auto key = given ? given : TarvikKieConfig::apiKey();
    if (!key || key->empty())
        throw TarvikKieError::noKey();
    return std::move(*key);
}

tarvik::http::Request TarvikKieClient::request(const std::string& method, const std::string& path,
                                               const std::string& key, double seconds)
{
    tarvik::http::Request request;
    request.method = method;
    request.url = TarvikKieConfig::baseURL() + path;
    request.timeout = std::chrono::duration<double>(seconds);
    // Redirects are off because the address check below covers only this URL, and a redirect could
    // lead the request elsewhere.
    request.maxRedirects = 0;
    if (!tarvik::builder::confineKeyToSafeRoute(request))
        throw tarvik::http::Error(tarvik::http::Error::Kind::refusedAddress,
                                  "Kie.ai's address must be https, or plain http to this computer, so that the key "
                                  "is not sent in the clear.");
    // The key is added last, so a request whose address was refused never holds it.
    request.headers.push_back({"Authorization", "Bearer " + key});
    return request;
}

TarvikKieClient::Reply TarvikKieClient::send(const tarvik::http::Request& request, std::stop_token stop) const
{
    Reply reply;
    tarvik::http::BodyHandler collect;
    collect.onChunk = [&reply](std::string_view chunk) {
        // The body never exceeds the limit, so the subtraction cannot wrap. With 10 bytes of room
        // left, a chunk of 10 is appended and one of 11 throws before it is.
        if (chunk.size() > maxReplyBytes - reply.body.size())
            throw tarvik::http::Error(tarvik::http::Error::Kind::other,
                                      "Kie.ai's answer was larger than 8 MiB, so it was not read.");
        reply.body.append(chunk);
    };
    reply.status = session->stream(request, collect, std::move(stop)).status;
    return reply;
}

// Checks go from the outside in: HTTP status, JSON shape, the service's own code, then the job's
// id. Each later step relies on the earlier ones, since an HTTP 200 can still carry a refusal.
TarvikKieTask TarvikKieClient::create(const std::string& path, const Json& body, const std::string& model,
                                      TarvikKieTask::Kind kind, std::stop_token stop) const
{
    auto outgoing = request("POST", path, keyOrThrow());
    outgoing.headers.push_back({"Content-Type", "application/json"});
    outgoing.body = tarvik::json::dump(body);
    Reply reply = send(outgoing, std::move(stop));
    if (reply.status == 0)
        throw TarvikKieError::decoding();
    if (reply.status < 200 || reply.status > 299)
        throw TarvikKieError::http(reply.status, tarvik::kie::bodyText(reply.body));
    const Json object = tarvik::json::parse(reply.body);
    if (!object.is_object())
        throw TarvikKieError::decoding();
    throwIfRejected(object);
    const Json& record = tarvik::kie::record(object);
    // A reply such as {"code":200,"data":{"taskId":"abc"}} gives "abc". "id" is consulted only
    // when "taskId" is missing or not a string; an empty "taskId" leads to noTask.
    const Json* taskID = tarvik::kie::member(record, "taskId");
    const auto id = taskID && taskID->is_string() ? std::optional(taskID->get<std::string>())
                                                  : tarvik::kie::text(record, "id");
    if (!id || id->empty())
        throw TarvikKieError::noTask(tarvik::kie::bodyText(reply.body));
    return {*id, model, kind, std::move(reply.body)};
}

TarvikKieTask TarvikKieClient::createTask(TarvikTool tool, const Json& input, std::stop_token stop) const
{
    const std::string model = TarvikKieConfig::model(tool);
    return create("/api/v1/jobs/createTask", {{"model", model}, {"input", input}}, model, TarvikKieTask::Kind::job,
                  std::move(stop));
}

TarvikKieTask TarvikKieClient::createMusicTask(const std::string& prompt, bool instrumental, std::stop_token stop) const
{
    const std::string model(TarvikKieConfig::musicModel);
    return create("/api/v1/generate",
                  {{"prompt", prompt},
                   {"customMode", false},
                   {"instrumental", instrumental},
                   {"model", model},
                   {"callBackUrl", TarvikKieConfig::callbackURL}},
                  model, TarvikKieTask::Kind::music, std::move(stop));
}

// The kind must be the one the job was created with, because the two kinds are looked up at
// different paths. A status of 0 is thrown as http 0 here, which awaitTask counts as passing.
Json TarvikKieClient::taskDetail(const std::string& id, TarvikKieTask::Kind kind, std::stop_token stop) const
{
    const std::string path = kind == TarvikKieTask::Kind::job ? "/api/v1/jobs/recordInfo"
                                                              : "/api/v1/generate/record-info";
    const Reply reply = send(request("GET", path + "?taskId=" + tarvik::http::escapePathSegment(id), keyOrThrow()),
                             std::move(stop));
    if (reply.status < 200 || reply.status > 299)
        throw TarvikKieError::http(reply.status, tarvik::kie::bodyText(reply.body));
    Json object = tarvik::json::parse(reply.body);
    if (!object.is_object())
        throw TarvikKieError::decoding();
    throwIfRejected(object);
    return object;
}

std::vector<std::string> TarvikKieClient::awaitTask(const std::string& id, TarvikKieTask::Kind kind, double timeout,
                                                    std::stop_token stop) const
{
    // The lower bound keeps a hugely negative timeout from overflowing the conversion: -1e9
    // seconds is -1e18 nanoseconds, which fits in 64 bits. A timeout of zero or less ends the wait
    // before the first request.
    const auto deadline = m_clock->now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::max(timeout, -1e9)));
    std::exception_ptr lastTransient;
    for (;;) {
        // On expiry the latest failure that was waited through is rethrown, as it says more than a
        // bare 408.
        if (!(m_clock->now() < deadline)) {
            if (lastTransient)
                std::rethrow_exception(lastTransient);
            throw TarvikKieError::http(408, "timeout");
        }
        if (stop.stop_requested())
            tarvik::kie::throwCancelled();
        std::optional<Json> reply;
        try {
            reply = taskDetail(id, kind, stop);
        } catch (const TarvikKieError& error) {
            const int code = error.code();
            // A 429 or 503 is worth another poll, while a 404 or a refusal by the service's own
            // code ends the wait.
            const bool transient = error.kind() == TarvikKieError::Kind::decoding ||
                                   (error.kind() == TarvikKieError::Kind::http &&
                                    (code == 0 || code == 408 || code == 429 || (code >= 500 && code <= 599)));
            if (!transient)
                throw;
            lastTransient = std::current_exception();
        } catch (const tarvik::http::Error& error) {
            // Cancellation must leave at once; other transport failures, such as a dropped
            // connection, are retried until the deadline.
            if (error.kind == tarvik::http::Error::Kind::cancelled)
                throw;
            lastTransient = std::current_exception();
        }
        if (reply) {
            const Json& record = tarvik::kie::record(*reply);
            const std::string state = tarvik::kie::stateWord(record);
            // Success needs an exact word, while failure matches any state containing "fail" or
            // "error", such as "create_failed". Any other state, even an unknown one, means
            // another poll.
            if (state == "success" || state == "completed" || state == "done")
                return extractURLs(record, kind);
            if (state.find("fail") != std::string::npos || state.find("error") != std::string::npos) {
                // This is thrown outside the try block on purpose of the flow: inside it, code 500
                // would count as passing and the failed job would be polled until the deadline.
                throw TarvikKieError::http(
                    500, tarvik::kie::text(record, "failMsg")
                             .value_or(tarvik::kie::text(record, "error")
                                           .value_or(tarvik::kie::text(record, "failCode").value_or(state))));
            }
        }
        sleep(pollSeconds, stop);
    }
}

// For example, {"code":402,"msg":"No credits"} throws rejected with 402 and that text, although
// the HTTP status was a success.
void TarvikKieClient::throwIfRejected(const Json& object)
{
    const Json* found = tarvik::kie::member(object, "code");
    if (!found)
        return;
    const auto code = kieCodeOf(*found);
    if (!code || *code == 200)
        return;
    for (const char* key : {"msg", "message"}) {
        if (auto text = tarvik::kie::text(object, key))
            throw TarvikKieError::rejected(*code, std::move(*text));
    }
    throw TarvikKieError::rejected(*code, TarvikL10n::s("kie.error.decoding"));
}

// Tries the most specific place first and goes on only while no link is found: the music tracks,
// then the result document, then the whole record. The full walk comes last because it takes every
// web address in the record, whatever its field. The list may still be empty.
std::vector<std::string> TarvikKieClient::extractURLs(const Json& record, TarvikKieTask::Kind kind)
{
    if (kind == TarvikKieTask::Kind::music) {
        const Json* response = tarvik::kie::member(record, "response");
        auto tracks = response ? kieWebLinks(tarvik::kie::member(*response, "sunoData"), "audioUrl")
                               : std::vector<std::string>();
        if (!tracks.empty())
            return tracks;
    }
    if (const auto resultJson = tarvik::kie::text(record, "resultJson")) {
        // "resultJson" is a string that itself holds JSON, so it needs a second parse; text that
        // does not parse falls through to the walk.
        const auto result = tarvik::json::parseOrNothing(*resultJson);
        if (result && result->is_object()) {
            auto links = kieWebLinks(tarvik::kie::member(*result, "resultUrls"));
            if (links.empty())
                kieWalkForURLs(*result, links);
            if (!links.empty())
                return links;
        }
    }
    std::vector<std::string> links;
    kieWalkForURLs(record, links);
    return links;
}

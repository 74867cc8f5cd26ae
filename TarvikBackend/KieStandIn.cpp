/*
 * Plays a generation service from files read once at construction. handle() strips the prefix and
 * sends a request to one of three ends: sample media, which needs no key; jobs, which create()
 * records and status() reports on; or a recorded model answer, whole or replayed as a stream. The
 * media and the answers do not change after construction and are read without a lock. The jobs
 * change with requests, so create() and status() touch them only under the mutex.
 */
#include "TarvikBackend/KieStandIn.hpp"

#include "TarvikBackend/BuildPlan.hpp"
#include "TarvikBackend/ProviderRelay.hpp"
#include "TarvikBackend/Replays.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <array>
#include <stdexcept>

namespace tarvik::backend {
namespace {

struct KieSample {
    const char* name;
    const char* contentType;
};
// create() repeats these names as literals and they end the media links, so a name changed here
// must change there too, or the link leads to a 404.
constexpr std::array<KieSample, 4> kieSamples{{{"sample.png", "image/png"},
                                               {"sample.wav", "audio/wav"},
                                               {"sample.webm", "video/webm"},
                                               {"sample.glb", "model/gltf-binary"}}};

// The writing tools by a phrase of their instruction; anything else is answered as a document.
struct KieToolPhrase {
    const char* phrase;
    const char* tool;
};
// The phrases must be lower case, because messages() lowercases the instruction before searching
// it. The first match wins: an instruction with both "research brief" and "mermaid" gets the
// research answer.
constexpr std::array<KieToolPhrase, 5> kieToolPhrases{{{"presentation outline", "presentation"},
                                                       {"write a resume", "resume"},
                                                       {"research brief", "research"},
                                                       {"mermaid", "diagram"},
                                                       {"wireframe", "wireframe"}}};

bool kieHasKey(const ServerRequest& request)
{
    const std::string given = request.header("authorization").value_or("");
    constexpr std::string_view bearer = "Bearer ";
    // The scheme is matched with its capital letter and one space, and something other than
    // whitespace must follow it.
    return given.size() > bearer.size() && given.starts_with(bearer) &&
           !text::trimmingWhitespaceAndNewlines(std::string_view(given).substr(bearer.size())).empty();
}

ServerResponse kieNoKey()
{
    return ServerResponse::json(401, {{"code", 401}, {"msg", "The request needs a bearer key."}});
}

// The body carries a code of its own beside the HTTP status. An unknown task is sent as HTTP 200
// with code 422 inside, so a client must read the body to see that it failed.
ServerResponse kieAccepted(const json::Value& data)
{
    return ServerResponse::json(200, {{"code", 200}, {"msg", "success"}, {"data", data}});
}

// A key that is absent or holds another type reads as an empty string.
std::string kieText(const json::Value& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

KieStandIn::KieStandIn(const std::filesystem::path& replayFolder)
{
    const auto folder = replayFolder / "kie";
    for (const KieSample& sample : kieSamples) {
        auto bytes = readFileIfPresent(folder / "media" / sample.name);
        if (!bytes)
            throw std::runtime_error("The recordings in " + folder.string() + " need media/" + sample.name + ".");
        m_media.emplace(sample.name, Sample{std::move(*bytes), sample.contentType});
    }
    // The list has to cover "docs" and each tool in kieToolPhrases, because messages() uses what
    // it finds here without checking that it is there.
    for (const char* tool : {"presentation", "docs", "resume", "research", "diagram", "wireframe"}) {
        auto answer = readFileIfPresent(folder / (std::string(tool) + ".json"));
        if (!answer)
            throw std::runtime_error("The recordings in " + folder.string() + " need " + tool + ".json.");
        m_answers.emplace(tool, std::move(*answer));
    }
}

void KieStandIn::handle(const ServerRequest& request, const std::string& ownOrigin, const Replays& replays,
                        ProviderRelay& relay, std::chrono::milliseconds pace, const ResponderPointer& responder)
{
    // Keeps the last slash of the prefix: "/kie/media/sample.png" becomes "/media/sample.png". The
    // path must already start with the prefix.
    const std::string_view path = std::string_view(request.path).substr(prefix.size() - 1);
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    // Media links are opened by whatever shows them, which holds no key.
    if (get && path.starts_with("/media/")) {
        // Dropping the 7 characters of "/media/" leaves the sample's name, which is looked up in
        // memory and not on disk.
        const auto found = m_media.find(path.substr(7));
        if (found == m_media.end())
            return responder->respond(ServerResponse::error(404, "There is no such sample."));
        return responder->respond({200, {{"content-type", found->second.contentType}}, found->second.bytes});
    }
    // Decided before the key is looked at, so an unknown address, or a known one with the wrong
    // method, is a 404 with or without a key.
    const bool known = (post && (path == "/api/v1/jobs/createTask" || path == "/api/v1/generate" ||
                                 path == "/claude/v1/messages" || path == "/codex/v1/responses" ||
                                 path.starts_with("/gemini/v1/models/"))) ||
                       (get && (path == "/api/v1/jobs/recordInfo" || path == "/api/v1/generate/record-info" ||
                                path == "/api/v1/chat/credit" || path == "/api/v1/common/account-credits"));
    if (!known)
        return responder->respond(ServerResponse::error(404, "There is nothing at this address."));
    if (!kieHasKey(request))
        return responder->respond(kieNoKey());
    // The balance is a fixed figure that creating jobs does not lower.
    if (path == "/api/v1/chat/credit" || path == "/api/v1/common/account-credits")
        return responder->respond(kieAccepted(100));
    if (path == "/api/v1/jobs/createTask" || path == "/api/v1/generate")
        return responder->respond(create(request, path == "/api/v1/generate"));
    // Of the known GET paths only the two status ones are left here.
    if (get)
        return responder->respond(status(request, path == "/api/v1/generate/record-info", ownOrigin));
    if (path == "/claude/v1/messages")
        return responder->respond(messages(request));

    const json::Value body = json::parse(request.body);
    if (!body.is_object())
        return responder->respond(ServerResponse::error(400, "The body is not a JSON object."));
    // The other POST paths have been answered above, so what is not the responses route is a
    // Gemini one.
    const WireShape shape = path == "/codex/v1/responses" ? WireShape::openAIResponses : WireShape::geminiContents;
    // One shape asks for a stream with a field of the body, the other with the method name at the
    // end of its path.
    const bool streamed = shape == WireShape::openAIResponses
                              ? body.value("stream", false)
                              : path.find(":streamGenerateContent") != std::string_view::npos;
    const std::string instructions = instructionsText(shape, body);
    const std::size_t answered = answersSoFar(shape, body);
    if (!streamed)
        return responder->respond(
            {200, {{"content-type", "application/json"}}, replays.wholeAnswerFor(shape, instructions, answered)});
    const auto& recording = replays.streamFor(shape, lastUserText(shape, body), instructions, answered);
    // Nothing is answered here: the responder goes to the relay together with the recorded events.
    relay.replay(recording.events, pace, responder, {{"content-type", "text/event-stream"}});
}

ServerResponse KieStandIn::create(const ServerRequest& request, bool music)
{
    const json::Value body = json::parse(request.body);
    if (!body.is_object())
        return ServerResponse::json(200, {{"code", 422}, {"msg", "The body is not a JSON object."}});
    std::string media = "sample.wav";
    if (!music) {
        const std::string model = text::lowercased(kieText(body, "model"));
        const auto input = body.find("input");
        const bool styled = input != body.end() && input->is_object() && input->contains("style");
        // "video" in the model's name is tested first, so it wins even when the input has a style.
        // A model named "Some-3D", or any other with a style, gives the .glb sample, and the rest
        // give the picture.
        media = model.find("video") != std::string::npos          ? "sample.webm"
                : styled || model.find("3d") != std::string::npos ? "sample.glb"
                                                                  : "sample.png";
    }
    const std::string id = Uuid::random().string();
    {
        std::lock_guard lock(m_mutex);
        // The map and the queue hold the same ids and change together under the lock. Each call
        // adds one job, so the size meets the limit exactly: the 1025th job pushes out the first.
        if (m_taskOrder.size() == maxTasks) {
            m_tasks.erase(m_taskOrder.front());
            m_taskOrder.pop_front();
        }
        m_tasks.emplace(id, Task{media, music, 0});
        m_taskOrder.push_back(id);
    }
    return kieAccepted({{"taskId", id}});
}

ServerResponse KieStandIn::status(const ServerRequest& request, bool music, const std::string& ownOrigin)
{
    const std::string id = request.queryItem("taskId").value_or("");
    // A copy, so that the answer can be built after the lock is released, even if another request
    // makes the job be forgotten meanwhile.
    std::optional<Task> task;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_tasks.find(id);
        // A job asked for through the other kind's address counts as unknown, and its polls stay
        // as they were.
        if (found != m_tasks.end() && found->second.music == music) {
            // Counted before it is compared, so polls 1 and 2 report work and the third gets the
            // link, as do later ones while the job is remembered.
            ++found->second.polls;
            task = found->second;
        }
    }
    if (!task)
        return ServerResponse::json(200, {{"code", 422}, {"msg", "There is no such task."}});
    // Working for two polls, as a real job works for a while.
    if (task->polls <= 2)
        return kieAccepted(music ? json::Value{{"taskId", id}, {"status", "PENDING"}}
                                 : json::Value{{"taskId", id}, {"state", "generating"}});
    // Leads back to the media branch of handle(). The origin must not end in a slash, since the
    // prefix starts with one.
    const std::string link = ownOrigin + std::string(prefix) + "media/" + task->media;
    if (music)
        return kieAccepted({{"taskId", id},
                            {"status", "SUCCESS"},
                            {"response", {{"sunoData", json::Value::array({{{"id", id}, {"audioUrl", link}}})}}}});
    // The links travel as JSON text inside a string, which the client parses a second time; the
    // music answer above nests plain objects instead.
    return kieAccepted({{"taskId", id},
                        {"state", "success"},
                        {"resultJson", json::dump({{"resultUrls", json::Value::array({link})}})}});
}

ServerResponse KieStandIn::messages(const ServerRequest& request) const
{
    const json::Value body = json::parse(request.body);
    if (!body.is_object())
        return ServerResponse::error(400, "The body is not a JSON object.");
    const std::string system = text::lowercased(instructionsText(WireShape::anthropicMessages, body));
    std::string tool = "docs";
    for (const KieToolPhrase& entry : kieToolPhrases) {
        if (system.find(entry.phrase) != std::string::npos) {
            tool = entry.tool;
            break;
        }
    }
    return {200, {{"content-type", "application/json"}}, m_answers.find(tool)->second};
}

} // namespace tarvik::backend

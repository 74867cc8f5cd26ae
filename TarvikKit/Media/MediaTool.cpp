/*
 * Turns an agent's tool call into a media job, and the job's outcome into text the agent can act
 * on. The toolbox builds one tool per kind; schema() tells the agent which arguments that kind
 * takes, and run() checks the prompt, gathers the options, calls the client's make() and reports
 * through one local helper. Failures from the client pass through sentence(), which in most cases
 * adds whether a retry makes sense.
 */
#include "TarvikKit/Media/MediaTool.hpp"

#include "TarvikKit/Media/MediaFailure.hpp"
#include "TarvikPlatform/Time.hpp"

#include <initializer_list>

namespace {

// Joins plain text: the properties go in as they stand and the names are not escaped, so both must
// already be valid pieces of JSON. Two names a and b give "required":["a","b"]; an empty list
// gives [].
std::string mediaSchema(const std::string& properties, std::initializer_list<const char*> required)
{
    std::string names;
    for (const char* name : required)
        names += (names.empty() ? "\"" : ",\"") + std::string(name) + "\"";
    return "{\"type\":\"object\",\"properties\":{" + properties + "},\"required\":[" + names + "]}";
}

} // namespace

TarvikToolSchema TarvikMediaTool::schema() const
{
    switch (kind) {
    case TarvikMediaKind::image:
        return {"generate_image",
                "Make an image from a description. Takes about a minute. Describe the subject, the style and the "
                "framing.",
                mediaSchema("\"prompt\":{\"type\":\"string\",\"description\":\"What the image shows, in detail\"},\n"
                            "\"aspect\":{\"type\":\"string\",\"description\":\"e.g. 1:1, 16:9, 9:16\"}",
                            {"prompt"})};
    case TarvikMediaKind::video:
        return {"generate_video", "Make a short video from a description. Takes several minutes.",
                mediaSchema("\"prompt\":{\"type\":\"string\"},\n\"aspect\":{\"type\":\"string\"},\n"
                            "\"duration\":{\"type\":\"string\",\"description\":\"Seconds\"}",
                            {"prompt"})};
    case TarvikMediaKind::audio:
        return {"generate_audio", "Make music from a description. Takes a few minutes.",
                mediaSchema("\"prompt\":{\"type\":\"string\",\"description\":\"Genre, mood, tempo, instruments\"},\n"
                            "\"instrumental\":{\"type\":\"boolean\",\"description\":\"No vocals\"}",
                            {"prompt"})};
    case TarvikMediaKind::model3d:
        return {"generate_3d", "Make a 3D asset from a description. Takes several minutes.",
                mediaSchema("\"prompt\":{\"type\":\"string\"},\"style\":{\"type\":\"string\"}", {"prompt"})};
    }
    // Reached only when kind holds a value outside the enumerators.
    return {};
}

TarvikToolNeeds TarvikMediaTool::needs() const
{
    return {.network = true};
}

// The meaning of number() depends on the kind: the code shown for a refusal, the seconds waited
// for a timeout.
std::string TarvikMediaTool::sentence(const TarvikMediaFailure& failure)
{
    using Kind = TarvikMediaFailure::Kind;
    switch (failure.kind()) {
    case Kind::noKey:
        return std::string("ViruviRedaro has no ") + TarvikMediaClient::serviceName +
               " key. A person has to add one in Settings — retrying will not help.";
    case Kind::refused:
        return "The generator refused this (" + std::to_string(failure.number()) + "): " + failure.text() +
               ". A different prompt may work; the same one will not.";
    case Kind::noTask: return "The generator accepted the request but started no job. Try once more.";
    case Kind::jobFailed: return "The job failed: " + failure.text() + ". Try a simpler prompt.";
    case Kind::transport: return "Could not reach the generator: " + failure.text() + ". This is worth retrying.";
    case Kind::timedOut:
        return "Still running after " + std::to_string(failure.number()) +
               "s. It may yet finish — do not start another one for the same thing.";
    case Kind::unsupported: return failure.text() + " is not available here.";
    }
    return {};
}

TarvikToolResult TarvikMediaTool::run(const TarvikToolCall& call, std::stop_token stop)
{
    // On failure the same text fills both the content and the error, so the copy into error has to
    // come before text is moved out.
    const auto finish = [&call](bool ok, std::string text) {
        std::optional<std::string> error;
        if (!ok)
            error = text;
        return TarvikToolResult{call.id,
                                ok ? TarvikToolResult::Status::ok : TarvikToolResult::Status::failed,
                                {std::move(text), TarvikTrust::toolResult, call.tool, std::nullopt},
                                std::move(error),
                                {},
                                tarvik::SystemClock::shared().now()};
    };
    // A missing and an empty prompt are refused alike, before any job is started.
    const auto prompt = call.arguments.find("prompt");
    if (prompt == call.arguments.end() || prompt->second.empty())
        return finish(false, "This needs a prompt describing what to make.");
    // Just these four names are forwarded, whatever the kind; an absent one gets no entry, and
    // other arguments are dropped.
    std::map<std::string, std::string> options;
    for (const char* name : {"aspect", "duration", "style", "instrumental"}) {
        if (const auto given = call.arguments.find(name); given != call.arguments.end())
            options.emplace(name, given->second);
    }
    try {
        const auto artifacts = client.make(kind, prompt->second, options, std::nullopt, std::move(stop));
        // An empty list counts as a failure, so the success text below has at least one file to
        // name.
        if (artifacts.empty())
            return finish(false, "The job finished but produced nothing. Try a different prompt.");
        // An empty std::function would throw when called, hence the test.
        if (onArtifact) {
            for (const auto& artifact : artifacts)
                onArtifact(artifact);
        }
        // Two images give "Made 2 image file(s):" and then one line with a URL for each.
        std::string text = "Made " + std::to_string(artifacts.size()) + " " + std::string(tarvik::rawName(kind)) +
                           " file(s):";
        for (const auto& artifact : artifacts)
            text += "\n- " + artifact.url;
        return finish(true, std::move(text));
    } catch (const TarvikMediaFailure& failure) {
        return finish(false, sentence(failure));
    } catch (const std::exception& error) {
        // Other exceptions derived from std::exception, including one thrown by onArtifact, also
        // end as a failed result, with their own message.
        return finish(false, error.what());
    }
}

std::vector<std::shared_ptr<TarvikAgentTool>> TarvikMediaToolbox::tools(const TarvikMediaClient& client,
                                                                        const TarvikMediaTool::OnArtifact& onArtifact)
{
    std::vector<std::shared_ptr<TarvikAgentTool>> tools;
    // A new kind needs an entry in allMediaKinds to get a tool here, and a case in schema() to
    // describe itself.
    for (const TarvikMediaKind kind : tarvik::allMediaKinds)
        tools.push_back(std::make_shared<TarvikMediaTool>(kind, client, onArtifact));
    return tools;
}

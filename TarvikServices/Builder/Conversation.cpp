/*
 * Sends a conversation or a single tool brief to a language model and returns the reply, as plain
 * text or as a finished deliverable. Both entry points build a JSON message array, settle the
 * provider, model and effort, refuse an unreachable provider, and only then run route inside
 * withRetries. converse returns what route gives it, while produceTool passes the body on as it
 * streams in and afterwards splits the complete reply into title, thought, body and file
 * extension. The same stop token goes to the pause between attempts and to route itself.
 */
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/PartialEnvelope.hpp"
#include "TarvikServices/Builder/Proxy.hpp"
#include "TarvikServices/Builder/ReplyDecoding.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"

#include <array>
#include <condition_variable>
#include <mutex>

namespace {

using Json = tarvik::json::Value;
using namespace std::chrono_literals;

// The model the tool producer asks when the caller picks none.
constexpr std::string_view toolModelName = "GPT-5.6 Sol";

// Refuses a provider the call would reach directly without a stored key; signed in, the backend
// carries the call without one.
void requireReachable(const TarvikAgentRequest& request)
{
    if (!tarvik::isConfigured(request.provider) && !TarvikProxy::isAvailable())
        throw TarvikAgentError::missingProviderKey(tarvik::displayName(request.provider));
}

// Counts only server-side failures as passing: an http or rejected error with code 503 is tried
// again, one with 404 or 429 is not, and other kinds are final whatever their code.
bool isTransientFailure(const TarvikKieError& error)
{
    return (error.kind() == TarvikKieError::Kind::http || error.kind() == TarvikKieError::Kind::rejected) &&
           error.code() >= 500 && error.code() <= 599;
}

// Makes the call, and makes it again after a passing failure, at most three times in all, waiting
// 1 second after the first failure and 3 seconds after the second.
template <class Attempt>
auto withRetries(const TarvikAppBuilderAgent::Pause& pause, const std::stop_token& stop, const Attempt& attempt)
    -> decltype(attempt())
{
    static constexpr std::array<std::chrono::milliseconds, 2> waits{1000ms, 3000ms};
    // The loop has no condition of its own: it ends by returning a result or by rethrowing from a
    // handler.
    for (std::size_t failed = 0;;) {
        try {
            return attempt();
        } catch (const TarvikAgentError& error) {
            // A lasting error is rethrown before the counter moves. The third passing failure
            // raises failed to 3, equal to waits.size() + 1, and is rethrown as well, so the index
            // failed - 1 below is only ever 0 or 1.
            if (!TarvikAppBuilderAgent::isTransient(error) || ++failed == waits.size() + 1)
                throw;
        } catch (const TarvikKieError& error) {
            if (!isTransientFailure(error) || ++failed == waits.size() + 1)
                throw;
        }
        // The stop token is not tested here; pause receives it, and so does route through the
        // attempt's capture.
        pause(waits[failed - 1], stop);
    }
}

std::string kindSentence(TarvikTool tool)
{
    switch (tool) {
    case TarvikTool::presentation:
        return "You write presentation outlines. Each slide is `## Slide N \u2014 Title` plus 3\u20136 bullets.";
    case TarvikTool::docs: return "You write polished documents. Return markdown with clear H1/H2 structure.";
    case TarvikTool::music:
    case TarvikTool::animation:
    case TarvikTool::image:
    case TarvikTool::object3d: return "You describe the brief for a generative model in one tight paragraph.";
    case TarvikTool::resume: return "You write resumes in markdown: header, summary, experience, education, skills.";
    case TarvikTool::research:
        return "You write research briefs: question, findings, sources, open questions. Be concrete.";
    case TarvikTool::diagram: return "You produce diagrams as mermaid fenced blocks plus a short caption.";
    case TarvikTool::wireframe:
        return "You produce ASCII/markdown wireframes of screens with labeled regions and notes.";
    }
    // A value without a case yields an empty sentence, and the prompt then carries only the tool
    // name and the reply format.
    return {};
}

// The keys requested here are the ones produceTool reads back, and its stream reader looks for
// body by name, so a renamed key must change in both places.
std::string toolSystemPrompt(TarvikTool tool)
{
    return "You are Tarvik's " + tarvik::localizedName(tool) + " tool.\n" + kindSentence(tool) +
           "\n\nReturn ONLY JSON (no markdown fence):\n"
           "{\n"
           "  \"thought\": \"one sentence on how you read the brief\",\n"
           "  \"title\": \"short file title\",\n"
           "  \"body\": \"the full deliverable\"\n"
           "}\n"
           "\n"
           "The `body` is what the user saves. Make it complete and usable.";
}

// The brief's first line that holds anything, when it makes a title of 5 to 59 characters; else
// the tool's name. A line feed after a carriage return belongs to it and does not end a line.
std::string defaultTitle(TarvikTool tool, std::string_view request)
{
    std::string_view first;
    // Running at up to and including size() lets the end of the text close a last line that has no
    // line feed. For "\n\nPlan my week" the two empty lines are passed over, and at 14 the
    // remaining 12 characters become the title.
    for (std::size_t start = 0, at = 0; at <= request.size(); ++at) {
        if (at < request.size() && (request[at] != '\n' || (at > 0 && request[at - 1] == '\r')))
            continue;
        if (at > start) {
            first = request.substr(start, at - start);
            break;
        }
        start = at + 1;
    }
    // A line of blanks also ends the search; it trims to length 0 and so gives the tool's name.
    const std::string line = tarvik::text::trimmingWhitespaceAndNewlines(first);
    // Graphemes are counted instead of bytes, so an accented letter or an emoji weighs the same as
    // a plain letter.
    const std::size_t length = tarvik::text::graphemeCount(line);
    return length >= 5 && length < 60 ? line : tarvik::localizedName(tool);
}

std::string fileExtension(TarvikTool tool)
{
    switch (tool) {
    case TarvikTool::music: return "mp3";
    case TarvikTool::animation:
    case TarvikTool::object3d: return "mp4";
    case TarvikTool::image: return "png";
    default: return "md";
    }
}

// The result points into object and is valid only while that value lives unchanged. A missing key
// and a member that is not a string both give null.
const std::string* textMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

} // namespace

void TarvikAppBuilderAgent::waitUnlessStopped(std::chrono::milliseconds wait, std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // Nobody notifies this local condition variable and the predicate is false throughout, so only
    // the timeout or a stop request ends the wait; a spurious wake-up goes back to sleep. Both
    // endings return normally, without telling the caller which it was.
    woken.wait_for(lock, stop, wait, [] { return false; });
}

std::string TarvikAppBuilderAgent::converse(const std::vector<Turn>& turns, const std::string& system,
                                            const std::vector<std::string>& images,
                                            const std::optional<TarvikAgentRequest>& request,
                                            std::stop_token stop) const
{
    Json messages = Json::array();
    for (const Turn& turn : turns)
        messages.push_back({{"role", turn.role}, {"content", turn.text}});
    if (!images.empty()) {
        // The images belong to the latest user turn, so the search runs from the back: with user,
        // assistant, user it picks the third. Without a user turn the messages stay as they are.
        for (auto turn = messages.rbegin(); turn != messages.rend(); ++turn) {
            if ((*turn)["role"] != "user")
                continue;
            Json blocks = Json::array();
            // Each string holds raw image bytes, encoded here and declared as JPEG whatever they
            // contain.
            for (const std::string& image : images)
                blocks.push_back({{"type", "image"},
                                  {"source",
                                   {{"type", "base64"},
                                    {"media_type", "image/jpeg"},
                                    {"data", tarvik::base64Encode(std::string_view(image))}}}});
            // The turn's text has to be copied into its block before the next statement replaces
            // content with the block array.
            blocks.push_back({{"type", "text"}, {"text", (*turn)["content"]}});
            (*turn)["content"] = std::move(blocks);
            break;
        }
    }
    TarvikAgentRequest settled = request ? *request : defaultRequest(TarvikMode::build);
    // Medium effort applies only to the default request; a request passed in keeps its own.
    if (!request)
        settled.effort = "medium";
    // Checked outside withRetries, so a missing key fails at once and costs no waiting.
    requireReachable(settled);
    return withRetries(pause, stop, [&] { return route(messages, settled, system, {}, {}, stop); });
}

TarvikAppBuilderAgent::ToolProduceResult TarvikAppBuilderAgent::produceTool(
    TarvikTool tool, const std::string& request, const std::optional<TarvikAgentRequest>& selection,
    const OnText& onThought, const OnText& onBody, std::stop_token stop) const
{
    const Json messages = Json::array({{{"role", "user"}, {"content", request}}});
    const TarvikAgentRequest settled =
        selection ? *selection : TarvikModel::agentRequest(toolModelName, TarvikModel::defaultEffort(toolModelName));
    requireReachable(settled);

    // The last thought any attempt reported: a reply without its own reading of the brief keeps it.
    std::string thoughtBox;
    // Wraps the caller's callback so that the thought is remembered even when onThought is empty.
    const OnText recordThought = [&](const std::string& text) {
        thoughtBox = text;
        if (onThought)
            onThought(text);
    };
    const std::string reply = withRetries(pause, stop, [&] {
        // Every attempt reads its reply from the beginning.
        OnText readBody;
        // The reader is shared, so copies of the callback continue from one reading position.
        // Without onBody, readBody stays empty.
        auto reader = std::make_shared<TarvikPartialEnvelope::OpenStringReader>("body");
        if (onBody)
            readBody = [&onBody, reader](const std::string& text) {
                if (const auto body = reader->read(text))
                    onBody(std::string(*body));
            };
        return route(messages, settled, toolSystemPrompt(tool), readBody, recordThought, stop);
    });

    ToolProduceResult result;
    result.fileExtension = fileExtension(tool);
    const std::string unfenced = tarvik::builderReply::unfenced(reply);
    // Narrows a reply with prose around its JSON to the object itself; if none is found, the whole
    // unfenced text is tried.
    const std::string candidate = tarvik::builderReply::firstJSONObject(unfenced).value_or(unfenced);
    const auto parsed = tarvik::json::parseOrNothing(candidate);
    // body, title and thought point into parsed, which must stay alive until they have been
    // copied.
    const std::string* body = parsed && parsed->is_object() ? textMember(*parsed, "body") : nullptr;
    if (body && !tarvik::text::trimmingWhitespaceAndNewlines(*body).empty()) {
        // Trimming served only the emptiness test; the body is kept with its own whitespace.
        result.body = *body;
        const std::string* title = textMember(*parsed, "title");
        result.title = title ? tarvik::text::trimmingWhitespaceAndNewlines(*title) : std::string();
        if (result.title.empty())
            result.title = defaultTitle(tool, request);
        const std::string* thought = textMember(*parsed, "thought");
        // An empty thought from the reply still wins; the recorded one fills in only when the
        // member is absent or not a string.
        result.thought = thought ? *thought : thoughtBox;
    } else if (!unfenced.empty()) {
        // A reply without a usable body member is delivered whole instead of being lost, under a
        // title taken from the brief.
        result.thought = thoughtBox;
        result.title = defaultTitle(tool, request);
        result.body = unfenced;
    } else {
        // Only an empty reply gets here, and since this lies outside withRetries it is not asked
        // for again.
        throw TarvikAgentError::unreadable(TarvikL10n::s("agent.error.unreadable"));
    }
    return result;
}

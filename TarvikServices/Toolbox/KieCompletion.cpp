// The writing route of the generation-service client: text completion and the key check.
#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/RequestWriter.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/Toolbox/KieClient.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"
#include "TarvikServices/Toolbox/KieReplyReading.hpp"

namespace {

using Json = tarvik::json::Value;

std::string kieInstruction(TarvikTool tool)
{
    switch (tool) {
    case TarvikTool::presentation:
        return "Write a presentation outline. Each slide is `## Slide N \u2014 Title` plus 3\u20136 bullets.";
    case TarvikTool::docs: return "Write a polished markdown document with H1/H2 structure.";
    case TarvikTool::resume: return "Write a resume in markdown: header, summary, experience, education, skills.";
    case TarvikTool::research: return "Write a research brief: question, findings, sources, open questions.";
    case TarvikTool::diagram: return "Produce a mermaid fenced diagram plus a short caption.";
    case TarvikTool::wireframe: return "Produce ASCII/markdown wireframes with labeled regions and notes.";
    case TarvikTool::music:
    case TarvikTool::animation:
    case TarvikTool::image:
    case TarvikTool::object3d: return "Produce the deliverable clearly.";
    }
    // Reached only by a value outside the cases above. With no default label, a compiler can warn
    // when a new tool is not listed.
    return {};
}

// The JSON shape asked for here is the one kieParseToolJSON reads, so the names "title" and "body"
// must change in both places together. Its last return handles the bare markdown that the prompt
// also allows.
std::string kieSystemPrompt(TarvikTool tool)
{
    return "You are Tarvik's " + tarvik::localizedName(tool) + " tool via " + std::string(TarvikKieConfig::domainName) +
           ".\n" + kieInstruction(tool) +
           "\n\nIf the user message includes a \"Skills to follow (MANDATORY)\" section, those instructions are the "
           "primary job \u2014 follow them while producing this tool's deliverable.\n\nPrefer returning JSON:\n"
           "{\"title\":\"short file title\",\"body\":\"full deliverable markdown\"}\n"
           "If you cannot, return the full markdown body alone.";
}

// The reply's text in whichever shape the service answered: messages, chat, or a plain field.
std::optional<std::string> kieExtractText(const Json& value)
{
    // An empty string counts as no text, which lets a search through an array go on to the next
    // element.
    if (value.is_string()) {
        auto text = value.get<std::string>();
        return text.empty() ? std::nullopt : std::optional(std::move(text));
    }
    if (value.is_array()) {
        // The first element that yields text wins; elements are not joined here, unlike the blocks
        // of a "content" list below.
        for (const auto& element : value) {
            if (auto text = kieExtractText(element))
                return text;
        }
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;
    if (const Json* content = tarvik::kie::member(value, "content")) {
        if (content->is_string() && !content->get<std::string>().empty())
            return content->get<std::string>();
        if (content->is_array()) {
            // Text blocks are joined without a separator, so "Hel" and "lo" give "Hello", and
            // blocks without a "text" string are skipped. The optional tells a list with no text
            // blocks, which lets the search go on, from one whose text is empty.
            std::optional<std::string> joined;
            for (const auto& block : *content) {
                if (const auto text = tarvik::kie::text(block, "text"))
                    joined = joined.value_or("") + *text;
            }
            if (joined)
                return joined;
        }
    }
    // Only the first choice is read. The check for an empty array must come before front(), which
    // has no element to return otherwise.
    if (const Json* choices = tarvik::kie::member(value, "choices");
        choices && choices->is_array() && !choices->empty() && choices->front().is_object()) {
        if (const Json* message = tarvik::kie::member(choices->front(), "message")) {
            if (auto text = tarvik::kie::text(*message, "content"))
                return text;
        }
    }
    // The first wrapper present settles the result: the search continues inside it and does not
    // come back to the fields below.
    for (const char* wrapper : {"result", "data"}) {
        if (const Json* inner = tarvik::kie::member(value, wrapper))
            return kieExtractText(*inner);
    }
    for (const char* key : {"text", "output", "response", "body"}) {
        if (auto text = tarvik::kie::text(value, key); text && !text->empty())
            return text;
    }
    return std::nullopt;
}

// Uses the first non-empty line of the request when it has 5 to 59 graphemes after trimming, else
// the tool's name. "Hi" has 2 and gives the tool's name; "Trip plan" has 9 and becomes the title.
// Counting graphemes makes an accented letter or an emoji count as one.
std::string kieDefaultTitle(TarvikTool tool, std::string_view request)
{
    const auto pieces = tarvik::text::splitDroppingEmpty(request, '\n');
    if (!pieces.empty()) {
        auto first = tarvik::text::trimmingWhitespaceAndNewlines(pieces.front());
        const std::size_t length = tarvik::text::graphemeCount(first);
        if (length >= 5 && length <= 59)
            return first;
    }
    return tarvik::localizedName(tool);
}

// Tries the reply as the JSON envelope, then as an envelope inside a code fence, and at last takes
// the trimmed reply itself as the body. An envelope counts only with a non-empty "body"; a missing
// or blank title is replaced by the default one.
TarvikKieClient::Completion kieParseToolJSON(TarvikTool tool, std::string_view reply, std::string_view request)
{
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(reply);
    if (const auto envelope = tarvik::json::parseOrNothing(trimmed); envelope && envelope->is_object()) {
        if (auto body = tarvik::kie::text(*envelope, "body"); body && !body->empty()) {
            auto title = tarvik::text::trimmingWhitespaceAndNewlines(
                tarvik::kie::text(*envelope, "title").value_or(""));
            return {title.empty() ? kieDefaultTitle(tool, request) : std::move(title), std::move(*body)};
        }
    }
    if (trimmed.starts_with("```")) {
        // The text from the first opening to the last closing brace drops the fence and its
        // language word. The cut begins with a brace and so cannot begin with a fence, which means
        // this calls itself at most once.
        const auto open = trimmed.find('{');
        const auto close = trimmed.rfind('}');
        if (open != std::string::npos && close != std::string::npos && open < close)
            return kieParseToolJSON(tool, std::string_view(trimmed).substr(open, close - open + 1), request);
    }
    return {kieDefaultTitle(tool, request), trimmed};
}

bool kieIsSuccess(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

// Asks the messages route first and turns to a job when it answers with a status outside 200 to
// 299. No status at all is an error instead, and so is a reply whose text is blank. Both routes
// end in kieParseToolJSON, so the caller gets the same shape from either.
TarvikKieClient::Completion TarvikKieClient::completeText(TarvikTool tool, const std::string& userRequest,
                                                          std::stop_token stop) const
{
    const std::string key = keyOrThrow();
    const std::string system = kieSystemPrompt(tool);
    // The whole text arrives in one answer, so this request gets 180 seconds instead of the
    // default 60.
    auto outgoing = request("POST", "/claude/v1/messages", key, completionTimeout);
    outgoing.headers.push_back({"Content-Type", "application/json"});
    const std::string model = TarvikKieConfig::model(tool);
    const TarvikModelRequest turn{{"anthropic", model, std::nullopt},
                                  {{system, TarvikTrust::system, "tarvik"}},
                                  {TarvikModelMessage::user(userRequest)},
                                  {},
                                  8192};
    // The service's Claude route takes the Messages body.
    Json body = tarvik::wire::requestBody(TarvikWireShape::anthropicMessages, turn, {.textTurnsPlain = true});
    // The reply is parsed as one JSON document, which a stream of events would not be.
    body["stream"] = false;
    outgoing.body = tarvik::json::dump(body);
    const Reply reply = send(outgoing, stop);
    if (reply.status == 0)
        throw TarvikKieError::decoding();
    if (!kieIsSuccess(reply.status))
        return completeTextViaJob(tool, system, userRequest, std::move(stop));
    std::optional<std::string> text;
    if (const auto parsed = tarvik::json::parseOrNothing(reply.body))
        text = kieExtractText(*parsed);
    // When the body is not JSON, or no known field holds text, the raw body stands in as the
    // deliverable, provided it is valid UTF-8.
    if (!text) {
        if (!tarvik::text::isValidUtf8(reply.body))
            throw TarvikKieError::decoding();
        text = reply.body;
    }
    if (tarvik::text::trimmingWhitespaceAndNewlines(*text).empty())
        throw TarvikKieError::decoding();
    return kieParseToolJSON(tool, *text, userRequest);
}

// Runs the same writing request as a job and polls it every 2 seconds. The input carries the
// instructions twice, as a single prompt and as a list of messages. Unlike awaitTask, it does not
// retry: an error from taskDetail ends the wait.
TarvikKieClient::Completion TarvikKieClient::completeTextViaJob(TarvikTool tool, const std::string& system,
                                                                const std::string& userRequest,
                                                                std::stop_token stop) const
{
    const auto task = createTask(tool,
                                 {{"prompt", system + "\n\nUser brief:\n" + userRequest},
                                  {"messages", Json::array({{{"role", "system"}, {"content", system}},
                                                            {{"role", "user"}, {"content", userRequest}}})}},
                                 stop);
    // The 180 seconds start once the job exists, so the time spent on the first route and on
    // creating the job is not counted.
    const auto deadline = m_clock->now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(completionTimeout));
    for (;;) {
        if (!(m_clock->now() < deadline))
            throw TarvikKieError::http(408, "timeout");
        if (stop.stop_requested())
            tarvik::kie::throwCancelled();
        const Json reply = taskDetail(task.id, TarvikKieTask::Kind::job, stop);
        // The record refers into reply, which therefore has to stay alive for the rest of this
        // pass.
        const Json& record = tarvik::kie::record(reply);
        const std::string state = tarvik::kie::stateWord(record);
        if (state == "success" || state == "completed" || state == "done") {
            // Text in the record itself saves a download. "resultJson" is not among the fields
            // kieExtractText reads, so links named there are found by extractURLs, and only the
            // first link is fetched.
            if (const auto text = kieExtractText(record))
                return kieParseToolJSON(tool, *text, userRequest);
            const auto links = extractURLs(record, TarvikKieTask::Kind::job);
            if (links.empty())
                throw TarvikKieError::decoding();
            const std::string fetched = fetchResult(links.front(), stop);
            if (!tarvik::text::isValidUtf8(fetched) || fetched.empty())
                throw TarvikKieError::decoding();
            return kieParseToolJSON(tool, fetched, userRequest);
        }
        // A failed job ends the wait at once, however the service spells its failing state.
        if (state.find("fail") != std::string::npos || state.find("error") != std::string::npos)
            throw TarvikKieError::http(500, tarvik::kie::text(record, "failMsg").value_or(state));
        // Any other state, an empty one included, means the job is still running. The sleep throws
        // when a stop is requested.
        sleep(completionPollSeconds, stop);
    }
}

// Reads a job's result file through the fetcher given at construction, not through the client's
// own session, because the link comes from the service's reply. No key is sent with it, as the
// headers are empty.
std::string TarvikKieClient::fetchResult(const std::string& link, std::stop_token stop) const
{
    if (!fetchPage)
        throw tarvik::http::Error(tarvik::http::Error::Kind::refusedAddress,
                                  "Kie.ai's result file was not read: there is no checked way to fetch it.");
    // One byte past the limit tells a file that fits from one that does not.
    const auto result = fetchPage(
        {.url = link, .headers = {}, .byteLimit = maxResultBytes + 1, .timeout = std::chrono::seconds(60)},
        std::move(stop));
    // The refusal has to be ruled out before std::get below, which throws when the variant holds
    // another type.
    if (const auto* refusal = std::get_if<TarvikPageFetch::Refusal>(&result)) {
        if (refusal->kind == TarvikPageFetch::Refusal::Kind::privateAddress)
            throw tarvik::http::Error(tarvik::http::Error::Kind::refusedAddress,
                                      "Kie.ai's result file lies at a private address, so it was not read.");
        throw tarvik::http::Error(tarvik::http::Error::Kind::other, "Kie.ai's result file could not be fetched.");
    }
    const auto& page = std::get<TarvikPageFetch::Page>(result);
    if (!kieIsSuccess(page.status))
        throw TarvikKieError::http(page.status, tarvik::kie::bodyText(page.firstBytes));
    // A file of 4194304 bytes passes; a longer one arrives as 4194305 bytes and is refused, so a
    // cut-off text is not taken for a whole one.
    if (page.firstBytes.size() > maxResultBytes)
        throw TarvikKieError::decoding();
    return page.firstBytes;
}

// Asks two routes in turn and returns at the first success status. If the first answers 404 and
// the second 200, the key is accepted. An exception from the first request leaves before the
// second is tried.
void TarvikKieClient::accountCredits(const std::optional<std::string>& givenKey, std::stop_token stop) const
{
    const std::string key = keyOrThrow(givenKey);
    const Reply first = send(request("GET", "/api/v1/chat/credit", key, 20), stop);
    if (kieIsSuccess(first.status))
        return;
    const Reply second = send(request("GET", "/api/v1/common/account-credits", key), std::move(stop));
    if (kieIsSuccess(second.status))
        return;
    // Only an answer that says yes accepts a key: a 404 or no HTTP answer never does.
    const int status = first.status != 0 ? first.status : second.status;
    // The first route's status is the one reported unless it had none: 0 followed by 403 reports
    // 403. For a refused key the second body is preferred, and the first is used when that is
    // empty.
    if (status == 401 || status == 403)
        throw TarvikKieError::http(status, tarvik::kie::bodyText(second.body.empty() ? first.body : second.body));
    throw TarvikKieError::http(status, tarvik::kie::bodyText(first.body));
}

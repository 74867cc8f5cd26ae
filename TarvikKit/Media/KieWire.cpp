/*
 * Writes the request bodies for the generation service and reads its replies into a task id, a
 * progress state or a list of links. The readers go through small lookups that answer null or
 * nothing for a missing key or a wrong type, so a reply of unexpected shape falls through to a
 * default. A status reply is first unwrapped to its payload, then judged by its state text, and
 * only a finished one is searched for links. Nothing is kept between calls.
 */
#include "TarvikKit/Media/KieWire.hpp"

#include "TarvikKit/Media/MediaFailure.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

using tarvik::json::Value;

// The pointer, like the reference kiePayload returns, points into the value passed in, so that
// value must outlive it.
const Value* kieMember(const Value& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> kieText(const Value& object, const char* key)
{
    const Value* value = kieMember(object, key);
    return value && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

// "data" when it is an object, else the reply itself.
const Value& kiePayload(const Value& reply)
{
    const Value* data = kieMember(reply, "data");
    return data && data->is_object() ? *data : reply;
}

// A whole number, or the integer part of any other number, as the service's number objects read.
std::optional<std::int64_t> kieCode(const Value& reply)
{
    const Value* code = kieMember(reply, "code");
    if (!code)
        return std::nullopt;
    // An unsigned code too large for a signed 64-bit number is clamped to the maximum instead of
    // wrapping round, so it still differs from 200.
    if (code->is_number_integer())
        return code->is_number_unsigned() && code->get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                   ? INT64_MAX
                   : code->get<std::int64_t>();
    if (code->is_number_float()) {
        const double value = std::trunc(code->get<double>());
        // The upper bound is strict because the largest 64-bit integer rounds up to 2^63 as a
        // double, which no longer fits. A code of 200.7 reads as 200; NaN or a number out of range
        // gives no code.
        if (value >= double(std::numeric_limits<std::int64_t>::min()) &&
            value < double(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

// Appends the links found directly in one object, those from lists before those from single
// fields. It does not descend further, so the caller passes in each nested object itself.
void harvestLinks(const Value& source, std::vector<std::string>& links)
{
    if (!source.is_object())
        return;
    std::vector<std::string> found;
    for (const char* key : {"resultUrls", "urls", "images", "videos", "audios"}) {
        const Value* list = kieMember(source, key);
        if (!list || !list->is_array())
            continue;
        // A list must be all texts or all objects; a mixed one is skipped whole. An empty list
        // passes this test and adds nothing.
        if (std::all_of(list->begin(), list->end(), [](const Value& entry) { return entry.is_string(); })) {
            for (const Value& entry : *list)
                found.push_back(entry.get<std::string>());
        } else if (std::all_of(list->begin(), list->end(), [](const Value& entry) { return entry.is_object(); })) {
            for (const Value& entry : *list) {
                // "resultUrl" is read only when the entry has no "url" text, so an entry gives at
                // most one link.
                if (auto url = kieText(entry, "url"))
                    found.push_back(std::move(*url));
                else if (auto resultUrl = kieText(entry, "resultUrl"))
                    found.push_back(std::move(*resultUrl));
            }
        }
    }
    for (const char* key : {"resultUrl", "url", "imageUrl", "videoUrl", "audioUrl", "streamAudioUrl"}) {
        if (auto link = kieText(source, key); link && !link->empty())
            found.push_back(std::move(*link));
    }
    for (auto& link : found) {
        if (link.starts_with("http"))
            links.push_back(std::move(link));
    }
}

} // namespace

const char* TarvikKieWire::createPath(TarvikMediaKind kind)
{
    return kind == TarvikMediaKind::audio ? createMusicPath : createJobPath;
}

const char* TarvikKieWire::statusPath(TarvikMediaKind kind)
{
    return kind == TarvikMediaKind::audio ? musicStatusPath : jobStatusPath;
}

Value TarvikKieWire::jobsBody(const std::string& model, const std::string& prompt,
                              const std::map<std::string, std::string>& options)
{
    Value input = Value::object();
    input["prompt"] = prompt;
    // Options are written after the prompt, so one named "prompt" would replace it. Values stay
    // text: "5" is sent as a string, not a number.
    for (const auto& [key, value] : options)
        input[key] = value;
    Value body = Value::object();
    body["model"] = model;
    body["input"] = std::move(input);
    return body;
}

Value TarvikKieWire::musicBody(const std::string& model, const std::string& prompt,
                               const std::map<std::string, std::string>& options, const std::string& callbackURL)
{
    // Of the options, only "instrumental" reaches a music job.
    const auto instrumental = options.find("instrumental");
    Value body = Value::object();
    body["prompt"] = prompt;
    body["customMode"] = false;
    body["instrumental"] = instrumental != options.end() && instrumental->second == "true";
    body["model"] = model;
    body["callBackUrl"] = callbackURL;
    return body;
}

void TarvikKieWire::checkBody(const Value& reply)
{
    const auto code = kieCode(reply);
    // A reply without a readable code passes, so the later readers must cope with whatever it
    // holds.
    if (!code || *code == 200)
        return;
    auto message = kieText(reply, "msg");
    if (!message)
        message = kieText(reply, "message");
    throw TarvikMediaFailure::refused(*code, message.value_or("refused"));
}

std::optional<std::string> TarvikKieWire::taskID(const Value& reply)
{
    const Value& payload = kiePayload(reply);
    // An empty "taskId" stays the candidate: "id" is read only when there is no "taskId" text.
    auto candidate = kieText(payload, "taskId");
    if (!candidate)
        candidate = kieText(payload, "id");
    if (!candidate || candidate->empty())
        return std::nullopt;
    return candidate;
}

TarvikKieWire::Progress TarvikKieWire::progress(const Value& reply, TarvikMediaKind kind)
{
    const Value& payload = kiePayload(reply);
    auto state = kieText(payload, "state");
    if (!state)
        state = kieText(payload, "status");
    const std::string lowered = tarvik::text::lowercased(state.value_or(""));
    // Success must match a whole word, while failure may be any part of the state: "CREATE_FAILED"
    // fails the job, but "partial_success" counts as still working. An unknown or missing state
    // also means working, which leaves it to the caller to stop asking.
    if (lowered == "success" || lowered == "completed" || lowered == "done")
        return Progress::done(urls(payload, kind));
    if (lowered.find("fail") != std::string::npos || lowered.find("error") != std::string::npos) {
        // The first of these keys that holds text gives the reason; a numeric "failCode" is passed
        // over, and the lowered state serves when none fits.
        for (const char* key : {"failMsg", "error", "failCode"}) {
            if (auto reason = kieText(payload, key))
                return Progress::failed(std::move(*reason));
        }
        return Progress::failed(lowered);
    }
    return Progress::working();
}

std::vector<std::string> TarvikKieWire::urls(const Value& payload, TarvikMediaKind kind)
{
    std::vector<std::string> links;
    // "resultJson" is JSON packed inside a text, so it needs a parse of its own. Text that does
    // not parse to an object is ignored and the search goes on.
    if (const auto resultJson = kieText(payload, "resultJson")) {
        if (const auto parsed = tarvik::json::parseOrNothing(*resultJson); parsed && parsed->is_object())
            harvestLinks(*parsed, links);
    }
    harvestLinks(payload, links);
    if (kind == TarvikMediaKind::audio) {
        if (const Value* response = kieMember(payload, "response"); response && response->is_object()) {
            harvestLinks(*response, links);
            const Value* tracks = kieMember(*response, "sunoData");
            if (tracks && tracks->is_array() &&
                std::all_of(tracks->begin(), tracks->end(), [](const Value& track) { return track.is_object(); })) {
                for (const Value& track : *tracks)
                    harvestLinks(track, links);
            }
        }
    }
    // The same link can turn up in several places. The set only remembers what was seen while the
    // vector keeps the order: a, b, a becomes a, b.
    std::set<std::string> seen;
    std::vector<std::string> unique;
    for (auto& link : links) {
        if (seen.insert(link).second)
            unique.push_back(std::move(link));
    }
    return unique;
}

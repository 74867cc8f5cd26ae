/*
 * Runs a generation job from request to artifacts. A call to make starts the job, polls its status
 * until it ends, filters the links and wraps each one with an id and a time. Both the start and
 * each poll fetch the key, build a guarded request and pass the reply through the same checks.
 * Failures of kind transport are retried while polling but not while starting, and other errors
 * end the call at once.
 */
#include "TarvikKit/Media/MediaClient.hpp"

#include "TarvikKit/Media/KieWire.hpp"
#include "TarvikKit/Media/MediaFailure.hpp"
#include "TarvikKit/Media/MediaTransport.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cmath>

namespace {

// Limits a single request; the length of the whole wait comes from the settings.
constexpr auto mediaRequestTimeout = std::chrono::seconds(60);

[[noreturn]] void throwMediaWaitCancelled()
{
    throw tarvik::http::Error(tarvik::http::Error::Kind::cancelled, "The wait for the generator was cancelled.");
}

} // namespace

const TarvikMediaClient::Settings& TarvikMediaClient::Settings::standard()
{
    // The empty last member leaves the link filter unset, so every link is kept.
    static const Settings settings{"https://api.kie.ai", 300, 2.5, "https://viruviredaro.app/", {}};
    return settings;
}

// A null clock falls back to the shared one. The pointer made for it has no owner, so it never
// deletes an object that this client does not own.
TarvikMediaClient::TarvikMediaClient(std::shared_ptr<const TarvikMediaTransport> transport, Settings settings,
                                     KeyProvider key, Sleep sleep, std::shared_ptr<const tarvik::MonotonicClock> clock,
                                     std::shared_ptr<const tarvik::Clock> calendar)
    : transport(std::move(transport)),
      key(std::move(key)),
      settings(std::move(settings)),
      sleep(std::move(sleep)),
      m_clock(clock ? std::move(clock)
                    : std::shared_ptr<const tarvik::MonotonicClock>(std::shared_ptr<void>(),
                                                                    &tarvik::SteadyClock::shared())),
      m_calendar(calendar
                     ? std::move(calendar)
                     : std::shared_ptr<const tarvik::Clock>(std::shared_ptr<void>(), &tarvik::SystemClock::shared()))
{}

TarvikMediaClient::Sleep TarvikMediaClient::steadySleep()
{
    return [](double seconds, std::stop_token stop) {
        // sleepFor reports an early end by returning false; turning that into an exception is what
        // takes wait out of its loop.
        if (!tarvik::sleepFor(std::chrono::duration<double>(seconds), std::move(stop)))
            throwMediaWaitCancelled();
    };
}

std::string TarvikMediaClient::model(TarvikMediaKind kind)
{
    // 3D assets run with the same model as images.
    switch (kind) {
    case TarvikMediaKind::image:
    case TarvikMediaKind::model3d: return "gpt-image-2-text-to-image";
    case TarvikMediaKind::video: return "grok-imagine/text-to-video";
    case TarvikMediaKind::audio: return "V5";
    }
    return {};
}

std::vector<TarvikMediaArtifact> TarvikMediaClient::make(TarvikMediaKind kind, const std::string& prompt,
                                                         const std::map<std::string, std::string>& options,
                                                         const std::optional<std::string>& model,
                                                         std::stop_token stop) const
{
    // The parameter hides the static method of the same name, hence the qualified call. The chosen
    // name is also stored in each artifact.
    const std::string chosen = model ? *model : TarvikMediaClient::model(kind);
    const std::string taskID = start(kind, prompt, options, chosen, stop);
    auto links = wait(taskID, kind, stop);
    // Filtering comes before the ids are drawn, so ids and links pair up by index. If no link is
    // left, the result is an empty list and not an error.
    if (settings.keepsLink)
        std::erase_if(links, [&](const std::string& link) { return !settings.keepsLink(link); });
    const auto ids = tarvik::Uuid::random(links.size());
    std::vector<TarvikMediaArtifact> artifacts;
    for (std::size_t index = 0; index < links.size(); ++index)
        artifacts.push_back({ids[index], kind, links[index], prompt, chosen, m_calendar->now()});
    return artifacts;
}

std::string TarvikMediaClient::keyOrThrow() const
{
    // The provider is asked again for every request, so a key changed during a wait is used from
    // the next poll on. An unset provider, no value and an empty text all count as no key.
    auto given = key ? key() : std::nullopt;
    if (!given || given->empty())
        throw TarvikMediaFailure::noKey();
    return std::move(*given);
}

tarvik::http::Request TarvikMediaClient::request(const std::string& method, const std::string& address,
                                                 const std::string& key) const
{
    tarvik::http::Request request;
    request.method = method;
    request.url = address;
    request.timeout = mediaRequestTimeout;
    request.maxRedirects = 0;
    // Checked before the key is attached. An address that does not parse has an empty scheme and
    // is refused like plain http to another computer. For plain http to this computer the peer's
    // address must also be loopback, since the host name alone does not prove where the connection
    // ends.
    const auto url = tarvik::Url::parse(address);
    const std::string scheme = url ? tarvik::text::lowercased(url->scheme()) : std::string();
    if (scheme == "http" && tarvik::http::namesThisComputer(url->host()))
        request.allowAddress = [](const std::string& peer) { return tarvik::http::isLoopbackAddress(peer); };
    else if (scheme != "https")
        throw tarvik::http::Error(tarvik::http::Error::Kind::refusedAddress,
                                  "The generator's address must be https, or plain http to this computer, so that "
                                  "the key is not sent in the clear.");
    request.headers.push_back({"Authorization", "Bearer " + key});
    return request;
}

tarvik::json::Value TarvikMediaClient::exchange(const tarvik::http::Request& request, std::string* body,
                                                std::stop_token stop) const
{
    TarvikMediaReply reply = transport->send(request, std::move(stop));
    // The order matters: a bad status or an unreadable body becomes a transport failure, which
    // wait retries, while a refusal code in a readable body is a different kind and ends the wait.
    // HTTP 503 is polled again; a 200 reply with code 500 is not.
    if (reply.status < 200 || reply.status > 299)
        throw TarvikMediaFailure::transport("HTTP " + std::to_string(reply.status));
    auto parsed = tarvik::json::parseOrNothing(reply.body);
    if (!parsed || !parsed->is_object())
        throw TarvikMediaFailure::transport("unreadable reply");
    TarvikKieWire::checkBody(*parsed);
    // Handed over only after every check has passed; on a throw the caller's text is untouched.
    if (body)
        *body = std::move(reply.body);
    return std::move(*parsed);
}

std::string TarvikMediaClient::start(TarvikMediaKind kind, const std::string& prompt,
                                     const std::map<std::string, std::string>& options, const std::string& model,
                                     std::stop_token stop) const
{
    const std::string given = keyOrThrow();
    auto outgoing = request("POST", settings.baseURL + TarvikKieWire::createPath(kind), given);
    outgoing.headers.push_back({"Content-Type", "application/json"});
    outgoing.body = tarvik::json::dump(kind == TarvikMediaKind::audio
                                           ? TarvikKieWire::musicBody(model, prompt, options, settings.callbackURL)
                                           : TarvikKieWire::jobsBody(model, prompt, options));
    // The raw text is kept for the noTask failure, which shows what came back in place of a task
    // id.
    std::string body;
    const auto reply = exchange(outgoing, &body, std::move(stop));
    if (auto taskID = TarvikKieWire::taskID(reply))
        return std::move(*taskID);
    throw TarvikMediaFailure::noTask(tarvik::text::isValidUtf8(body) ? body : std::string());
}

tarvik::json::Value TarvikMediaClient::detail(const std::string& taskID, TarvikMediaKind kind,
                                              std::stop_token stop) const
{
    const std::string given = keyOrThrow();
    // The id comes from the service's reply, so it is escaped before it goes into the query.
    const std::string address = settings.baseURL + TarvikKieWire::statusPath(kind) +
                                "?taskId=" + tarvik::http::escapePathSegment(taskID);
    return exchange(request("GET", address, given), nullptr, std::move(stop));
}

std::vector<std::string> TarvikMediaClient::wait(const std::string& taskID, TarvikMediaKind kind,
                                                 std::stop_token stop) const
{
    // A monotonic clock keeps changes of the system time from moving the deadline. With 300
    // seconds and a pause of 2.5, instant replies allow polls at 0, 2.5 and so on up to 297.5, 120
    // in all.
    const auto deadline = m_clock->now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(settings.timeout));
    // The transport failure of the latest poll, cleared by a poll that gets through. At the
    // deadline it is thrown in place of the timeout, as it says more about the cause.
    std::optional<TarvikMediaFailure> lastPoll;
    for (;;) {
        // Tested before each poll, so a timeout of zero throws without sending anything.
        if (!(m_clock->now() < deadline)) {
            if (lastPoll)
                throw *lastPoll;
            throw TarvikMediaFailure::timedOut(static_cast<std::int64_t>(std::trunc(settings.timeout)));
        }
        if (stop.stop_requested())
            throwMediaWaitCancelled();
        try {
            const auto progress = TarvikKieWire::progress(detail(taskID, kind, stop), kind);
            if (progress.kind == TarvikKieWire::Progress::Kind::done)
                return progress.links;
            if (progress.kind == TarvikKieWire::Progress::Kind::failed)
                throw TarvikMediaFailure::jobFailed(progress.reason);
            lastPoll.reset();
        } catch (const TarvikMediaFailure& failure) {
            // The jobFailed thrown just above also lands here and is passed on. Network errors are
            // of another type and are not caught at all.
            if (failure.kind() != TarvikMediaFailure::Kind::transport)
                throw;
            lastPoll = failure;
        }
        // Outside the try block, so a cancelled sleep leaves the loop directly.
        sleep(settings.pollSeconds, stop);
    }
}

#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikServices/Records/PageFetch.hpp"
#include "TarvikServices/Toolbox/KieTask.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tarvik {
class MonotonicClock;
namespace http {
class Client;
struct Request;
} // namespace http
} // namespace tarvik

// The interface's client of the hosted generation service: jobs for the making tools, their
// results, text completion for the writing tools and the check of a key. Every operation reads the
// stored key anew and blocks on the network: call it on a worker with that worker's stop token.
// Failures are TarvikKieError, the HTTP client's own errors, or the JSON reader's.
class TarvikKieClient {
public:
    // Waits the seconds given; throws the cancellation error when stop is requested.
    using Sleep = std::function<void(double seconds, std::stop_token stop)>;

    struct Completion {
        std::string title;
        std::string body;
        friend bool operator==(const Completion&, const Completion&) = default;
    };

    // The most of a service reply that is read; a longer one is refused, not held.
    static constexpr std::size_t maxReplyBytes = std::size_t(8) << 20;
    // The most of a job's result file that the writing route reads.
    static constexpr std::size_t maxResultBytes = std::size_t(4) << 20;
    static constexpr double pollSeconds = 2.5;
    static constexpr double completionPollSeconds = 2;
    static constexpr double completionTimeout = 180;

    // `fetchPage` reads a job's result file: the application's address-checked fetcher, so a reply
    // cannot steer a fetch to this computer's or its network's private services. Without it such a
    // result is not read.
    explicit TarvikKieClient(std::shared_ptr<tarvik::http::Client> session, TarvikPageFetch::Fetcher fetchPage = {},
                             Sleep sleep = steadySleep(),
                             std::shared_ptr<const tarvik::MonotonicClock> clock = nullptr);

    static Sleep steadySleep();
    static bool isConfigured();

    TarvikKieTask createTask(TarvikTool tool, const tarvik::json::Value& input, std::stop_token stop = {}) const;
    TarvikKieTask createMusicTask(const std::string& prompt, bool instrumental, std::stop_token stop = {}) const;
    // The whole reply about one job, its "data" wrapper kept.
    tarvik::json::Value taskDetail(const std::string& id, TarvikKieTask::Kind kind, std::stop_token stop = {}) const;
    // Polls the job until it ends and gives its result links; a failed job throws `http` 500.
    std::vector<std::string> awaitTask(const std::string& id, TarvikKieTask::Kind kind, double timeout,
                                       std::stop_token stop = {}) const;

    // The service answers 200 with a "code" of its own: anything but 200 there is its refusal,
    // thrown as `TarvikKieError::rejected`. An object without a usable code passes.
    static void throwIfRejected(const tarvik::json::Value& object);
    // The http and https result links of a job record, in the order the record gives them.
    static std::vector<std::string> extractURLs(const tarvik::json::Value& record, TarvikKieTask::Kind kind);

    // A writing tool's deliverable for the request: a titled markdown text.
    Completion completeText(TarvikTool tool, const std::string& request, std::stop_token stop = {}) const;
    // Returns when the service accepts the key: the given one, else the stored one.
    void accountCredits(const std::optional<std::string>& key = std::nullopt, std::stop_token stop = {}) const;

    std::shared_ptr<tarvik::http::Client> session;
    TarvikPageFetch::Fetcher fetchPage;
    Sleep sleep;

private:
    struct Reply {
        int status = 0;
        std::string body;
    };

    static std::string keyOrThrow(const std::optional<std::string>& given = std::nullopt);
    static tarvik::http::Request request(const std::string& method, const std::string& path, const std::string& key,
                                         double seconds = 60);
    Reply send(const tarvik::http::Request& request, std::stop_token stop) const;
    TarvikKieTask create(const std::string& path, const tarvik::json::Value& body, const std::string& model,
                         TarvikKieTask::Kind kind, std::stop_token stop) const;
    Completion completeTextViaJob(TarvikTool tool, const std::string& system, const std::string& request,
                                  std::stop_token stop) const;
    std::string fetchResult(const std::string& link, std::stop_token stop) const;

    std::shared_ptr<const tarvik::MonotonicClock> m_clock;
};

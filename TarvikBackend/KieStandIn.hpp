#pragma once

#include "TarvikBackend/Exchange.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace tarvik::backend {

class ProviderRelay;
class Replays;

// Stands in for the hosted generation service under "/kie/" when the server answers from
// recordings: jobs that work for two polls and then link to the sample media in "kie/media/" of
// the recordings, recorded writing answers per tool ("kie/<tool>.json"), the credit checks, and
// the builder's two model routes from the "responses" and "gemini" recordings. Any non-empty
// bearer key is taken. Present when the recordings have a "kie" folder.
class KieStandIn {
public:
    static constexpr std::string_view prefix = "/kie/";
    // Jobs remembered at once; the oldest is forgotten first.
    static constexpr std::size_t maxTasks = 1024;

    // Throws std::runtime_error when the recordings lack a sample or an answer.
    explicit KieStandIn(const std::filesystem::path& replayFolder);

    // `ownOrigin` is where the media links point.
    void handle(const ServerRequest& request, const std::string& ownOrigin, const Replays& replays,
                ProviderRelay& relay, std::chrono::milliseconds pace, const ResponderPointer& responder);

private:
    struct Task {
        std::string media;
        bool music = false;
        int polls = 0;
    };
    ServerResponse create(const ServerRequest& request, bool music);
    ServerResponse status(const ServerRequest& request, bool music, const std::string& ownOrigin);
    ServerResponse messages(const ServerRequest& request) const;

    struct Sample {
        std::string bytes;
        std::string contentType;
    };
    std::map<std::string, Sample, std::less<>> m_media;
    std::map<std::string, std::string, std::less<>> m_answers;
    std::mutex m_mutex;
    std::map<std::string, Task> m_tasks;
    std::deque<std::string> m_taskOrder;
};

} // namespace tarvik::backend

#pragma once

#include "TarvikKit/Media/MediaArtifact.hpp"
#include "TarvikKit/Media/MediaKind.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class TarvikMediaTransport;
namespace tarvik {
class Clock;
class MonotonicClock;
namespace http {
struct Request;
}
} // namespace tarvik

// Makes images, videos, music and 3D assets with the hosted generation service: starts a job,
// polls it to its end and turns its links into artifacts. Blocking; each operation takes the stop
// token of the worker it runs on. Throws TarvikMediaFailure, or the network's and the sleep's own
// errors unchanged.
class TarvikMediaClient {
public:
    // The service's own name, as a person knows it.
    static constexpr const char* serviceName = "Kie.ai";

    struct Settings {
        // The service's API root, without a trailing slash. The key travels only over https, or
        // over plain http to this computer.
        std::string baseURL;
        // Seconds one `wait` may take.
        double timeout = 300;
        double pollSeconds = 2.5;
        // Sent with music jobs; never listened on.
        std::string callbackURL;
        // Which links of a finished job's answer become artifacts; without it, every one does.
        std::function<bool(std::string_view link)> keepsLink;

        static const Settings& standard();
    };

    using KeyProvider = std::function<std::optional<std::string>()>;
    // Waits the seconds given; throws (the cancellation error) when stop is requested.
    using Sleep = std::function<void(double seconds, std::stop_token stop)>;

    TarvikMediaClient(std::shared_ptr<const TarvikMediaTransport> transport, Settings settings, KeyProvider key,
                      Sleep sleep, std::shared_ptr<const tarvik::MonotonicClock> clock = nullptr,
                      std::shared_ptr<const tarvik::Clock> calendar = nullptr);

    // tarvik::sleepFor on the worker's stop token.
    static Sleep steadySleep();
    // The model a kind's job runs with unless another is named.
    static std::string model(TarvikMediaKind kind);

    std::vector<TarvikMediaArtifact> make(TarvikMediaKind kind, const std::string& prompt,
                                          const std::map<std::string, std::string>& options,
                                          const std::optional<std::string>& model, std::stop_token stop) const;
    std::string start(TarvikMediaKind kind, const std::string& prompt,
                      const std::map<std::string, std::string>& options, const std::string& model,
                      std::stop_token stop) const;
    std::vector<std::string> wait(const std::string& taskID, TarvikMediaKind kind, std::stop_token stop) const;
    tarvik::json::Value detail(const std::string& taskID, TarvikMediaKind kind, std::stop_token stop) const;

    std::shared_ptr<const TarvikMediaTransport> transport;
    KeyProvider key;
    Settings settings;
    Sleep sleep;

private:
    std::string keyOrThrow() const;
    tarvik::http::Request request(const std::string& method, const std::string& address, const std::string& key) const;
    // Sends and reads the reply as a judged JSON object.
    tarvik::json::Value exchange(const tarvik::http::Request& request, std::string* body, std::stop_token stop) const;

    std::shared_ptr<const tarvik::MonotonicClock> m_clock;
    std::shared_ptr<const tarvik::Clock> m_calendar;
};

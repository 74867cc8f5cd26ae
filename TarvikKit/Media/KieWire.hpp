#pragma once

#include "TarvikKit/Media/MediaKind.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

// How the generation service's requests are written and its replies judged. Every reader takes a
// reply that already read as a JSON object and, but for `checkBody`, never fails: what is missing
// or of another type adds nothing.
class TarvikKieWire {
public:
    static constexpr const char* createJobPath = "/api/v1/jobs/createTask";
    static constexpr const char* createMusicPath = "/api/v1/generate";
    static constexpr const char* jobStatusPath = "/api/v1/jobs/recordInfo";
    static constexpr const char* musicStatusPath = "/api/v1/generate/record-info";

    // What one status reply says of its job.
    struct Progress {
        enum class Kind { working, done, failed };
        Kind kind = Kind::working;
        std::vector<std::string> links{};
        std::string reason{};

        static Progress working() { return {}; }
        static Progress done(std::vector<std::string> links) { return {Kind::done, std::move(links), {}}; }
        static Progress failed(std::string reason) { return {Kind::failed, {}, std::move(reason)}; }
        friend bool operator==(const Progress&, const Progress&) = default;
    };

    // Audio goes to the music endpoints, every other kind to the jobs endpoints.
    static const char* createPath(TarvikMediaKind kind);
    static const char* statusPath(TarvikMediaKind kind);

    // {"model", "input": {"prompt", then every option as text}}.
    static tarvik::json::Value jobsBody(const std::string& model, const std::string& prompt,
                                        const std::map<std::string, std::string>& options);
    // {"prompt", "customMode": false, "instrumental", "model", "callBackUrl"}; instrumental only for
    // an option of exactly "true".
    static tarvik::json::Value musicBody(const std::string& model, const std::string& prompt,
                                         const std::map<std::string, std::string>& options,
                                         const std::string& callbackURL);

    // Throws TarvikMediaFailure::refused for a numeric "code" other than 200.
    static void checkBody(const tarvik::json::Value& reply);
    static std::optional<std::string> taskID(const tarvik::json::Value& reply);
    static Progress progress(const tarvik::json::Value& reply, TarvikMediaKind kind);
    // The result links of a status payload, in order of finding, each once.
    static std::vector<std::string> urls(const tarvik::json::Value& payload, TarvikMediaKind kind);
};

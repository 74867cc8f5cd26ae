#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace tarvik {
class LaunchArguments;
}

// "-generate image|video|audio|3d "PROMPT"": runs the kind's agent media tool as an agent's call
// would, with the person's own key for the generation service, prints what the tool answered and
// each made file as JSON, and keeps the made files in the library of made things.
struct TarvikGenerateLaunch {
    // The tool's name, as "generate_image".
    std::string tool;
    // The call's arguments as texts: "prompt" and the options given.
    std::map<std::string, std::string> arguments;

    // The launch, or the sentence saying what is wrong with its arguments.
    static std::variant<TarvikGenerateLaunch, std::string> from(const tarvik::LaunchArguments& arguments);

    // Whether a made file's link in the answer of the service at `service` is kept: a public https
    // address, as the web fetcher would fetch it, or one on the service's own scheme, host and port.
    // Any other (a cloud's metadata address, a port of this computer, plain http) is left out.
    static bool keepsLink(std::string_view link, std::string_view service);
    // Returns the exit status: 0 for an ok result, 1 for a failed one. A byte arriving on
    // `quitSignals` cancels the job.
    int run(int quitSignals, std::FILE* out, std::FILE* errors) const;
};

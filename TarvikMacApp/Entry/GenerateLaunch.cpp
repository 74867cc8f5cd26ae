/*
 * Turns a -generate command line into one media tool call and carries it out. The arguments are
 * first checked and reduced to a tool name and a map of texts. Running then builds a client, picks
 * the tool of that name and runs it on a worker thread, while the calling thread waits for its end
 * or a quit signal. The artifacts the tool reports collect in a list that is printed and added to
 * the library after the worker is joined.
 */
#include "TarvikMacApp/Entry/GenerateLaunch.hpp"

#include "TarvikEngine/Web.hpp"
#include "TarvikKit/Media/MediaTool.hpp"
#include "TarvikKit/Media/MediaTransport.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"
#include "TarvikUI/Library/Library.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <optional>
#include <thread>

namespace {

struct GenerateKind {
    std::string_view name; // as typed after -generate
    TarvikMediaKind kind;
    TarvikTool libraryTool;
};

// from() matches the typed word as a whole, but run() finds the row again by the ending of the
// tool's name ("generate_3d" ends with "3d"), so no name here may be the ending of another. The
// sentence in from() spells the names out and has to follow a change here.
constexpr std::array<GenerateKind, 4> generateKinds{{
    {"image", TarvikMediaKind::image, TarvikTool::image},
    {"video", TarvikMediaKind::video, TarvikTool::animation},
    {"audio", TarvikMediaKind::audio, TarvikTool::music},
    {"3d", TarvikMediaKind::model3d, TarvikTool::object3d},
}};

} // namespace

std::variant<TarvikGenerateLaunch, std::string> TarvikGenerateLaunch::from(const tarvik::LaunchArguments& arguments)
{
    const auto kind = arguments.value("-generate");
    const auto prompt = arguments.value("-generate", 2);
    if (!kind || !prompt)
        return "-generate needs the kind and the prompt after it, as in: -generate image \"A lighthouse at dusk\"";
    const auto known = std::find_if(generateKinds.begin(), generateKinds.end(),
                                    [&](const GenerateKind& entry) { return entry.name == *kind; });
    if (known == generateKinds.end())
        return "There is no kind called \"" + *kind + "\". Name one of: image, video, audio, 3d.";
    TarvikGenerateLaunch launch;
    launch.tool = "generate_" + *kind;
    launch.arguments["prompt"] = *prompt;
    for (const char* option : {"-aspect", "-duration", "-style"}) {
        if (!arguments.has(option))
            continue;
        const auto value = arguments.value(option);
        if (!value)
            return std::string(option) + " needs a value after it.";
        // Skipping the first character drops the dash: "-aspect" with "16:9" is stored as
        // "aspect".
        launch.arguments[std::string(option + 1)] = *value;
    }
    if (arguments.has("-instrumental"))
        launch.arguments["instrumental"] = "true";
    return launch;
}

bool TarvikGenerateLaunch::keepsLink(std::string_view link, std::string_view service)
{
    const auto url = tarvik::Url::parse(link);
    if (!url)
        return false;
    const std::string scheme = tarvik::text::lowercased(url->scheme());
    if (const auto own = tarvik::Url::parse(service);
        own && scheme == tarvik::text::lowercased(own->scheme()) &&
        tarvik::text::lowercased(url->host()) == tarvik::text::lowercased(own->host()) && url->port() == own->port())
        return true;
    return scheme == "https" && TarvikWeb::isPublic(url->text());
}

int TarvikGenerateLaunch::run(int quitSignals, std::FILE* out, std::FILE* errors) const
{
    auto settings = TarvikMediaClient::Settings::standard();
    settings.baseURL = TarvikKieConfig::baseURL();
    settings.keepsLink = [service = settings.baseURL](std::string_view link) { return keepsLink(link, service); };
    const TarvikMediaClient client(
        std::make_shared<TarvikMediaURLTransport>(std::make_shared<tarvik::http::CurlHttpClient>()), settings,
        [] { return TarvikKieConfig::apiKey(); }, TarvikMediaClient::steadySleep());
    std::mutex madeMutex;
    std::vector<TarvikMediaArtifact> made;
    const auto tools = TarvikMediaToolbox::tools(client, [&](const TarvikMediaArtifact& artifact) {
        // Artifacts are reported while the worker runs, so adding takes the lock; the loops
        // further down read the list without it because they come after the join.
        std::lock_guard lock(madeMutex);
        made.push_back(artifact);
    });
    const auto chosen = std::find_if(tools.begin(), tools.end(),
                                     [this](const auto& candidate) { return candidate->schema().name == tool; });
    TarvikToolCall call{tarvik::Uuid::random(),
                        tarvik::Uuid::random(),
                        std::nullopt,
                        tool,
                        arguments,
                        std::nullopt,
                        tarvik::SystemClock::shared().now()};

    std::optional<TarvikToolResult> result;
    // The eventfd makes the worker's end something poll can wait for together with the quit
    // descriptor.
    const int finished = ::eventfd(0, EFD_CLOEXEC);
    std::jthread worker([&](std::stop_token stop) {
        result = (*chosen)->run(call, stop);
        const std::uint64_t one = 1;
        static_cast<void>(::write(finished, &one, sizeof one));
    });
    // With a negative quit descriptor just the first entry is polled. The wait has no timeout and
    // starts again when a signal interrupts it.
    pollfd waits[2] = {{finished, POLLIN, 0}, {quitSignals, POLLIN, 0}};
    while (::poll(waits, quitSignals >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {}
    // When both are ready at once, the finished job wins and is not cancelled.
    if (!(waits[0].revents & POLLIN))
        worker.request_stop();
    // A stop is a request, not an end: the result may be read after this join, for a cancelled job
    // too.
    worker.join();
    ::close(finished);

    std::fprintf(out, "%s\n", tarvik::text::terminalText(result->output.text, tarvik::text::LineBreaks::kept).c_str());
    const auto kind = std::find_if(generateKinds.begin(), generateKinds.end(),
                                   [this](const GenerateKind& entry) { return tool.ends_with(entry.name); });
    for (const auto& artifact : made)
        std::fprintf(out, "%s\n",
                     tarvik::text::terminalText(tarvik::json::dump(tarvik::json::encode(artifact)),
                                                tarvik::text::LineBreaks::kept)
                         .c_str());
    std::fflush(out);
    // The output is already flushed, so a library failure loses none of it. The first file that
    // fails ends the adding and makes the exit status 1, even when the tool succeeded.
    try {
        for (const auto& artifact : made)
            TarvikLibraryStore::shared().add(artifact.prompt, kind->libraryTool, artifact.url);
    } catch (const tarvik::FileError& error) {
        std::fprintf(errors, "The made files could not be kept in the library: %s\n", error.what());
        return 1;
    }
    return result->status == TarvikToolResult::Status::ok ? 0 : 1;
}

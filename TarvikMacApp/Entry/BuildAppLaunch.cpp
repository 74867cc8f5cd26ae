/*
 * Builds an app from a brief on the command line, prints progress and outcome line by line, keeps
 * the package and hands it to the preview launch. The arguments become a TarvikBuildAppLaunch or a
 * sentence of refusal; run reads photos and the app to revise, then builds on a worker thread
 * while the calling thread waits for it or for an interrupt. The worker fills variables owned by
 * run, which reads them after the join. A build that ends in questions or without a document
 * counts as finished and leaves no package.
 */
#include "TarvikMacApp/Entry/BuildAppLaunch.hpp"

#include "TarvikMacApp/AppWindows/PackageWatch.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Entry/LaunchSignIn.hpp"
#include "TarvikMacApp/Entry/PlayAppLaunch.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/AppDocument/AppPackage.hpp"
#include "TarvikServices/AppDocument/MadeApps.hpp"
#include "TarvikServices/Builder/ActivitySynth.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/DocumentCheck.hpp"
#include "TarvikServices/Builder/MockBuilder.hpp"
#include "TarvikServices/Builder/PartialEnvelope.hpp"
#include "TarvikServices/Builder/Proxy.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace {

// Flushes after each text, so someone following a long build through a pipe sees a line when it
// happens and not when the buffer fills.
void printNow(std::FILE* out, const std::string& text)
{
    std::fputs(text.c_str(), out);
    std::fflush(out);
}

// Reports on the same stream as the progress lines and returns the exit status, so a caller can
// end with `return failed(...)`.
int failed(std::FILE* out, const std::string& why)
{
    printNow(out, "build failed: " + why + "\n");
    return 1;
}

// Returns a refusal, or nothing when the flag is absent or its value was understood. "-mode fast"
// gives "-mode takes one of plan, build and thinking." `into` should come in empty: a value
// already there would hide a flag with nothing after it.
template <typename Enumeration>
std::optional<std::string> chosen(const tarvik::LaunchArguments& arguments, std::string_view flag,
                                  std::optional<Enumeration>& into, std::string_view known)
{
    if (!arguments.has(flag))
        return std::nullopt;
    const auto value = arguments.value(flag);
    // An unknown name leaves `into` empty just as a missing value does, so both reach the refusal
    // below.
    if (value)
        into = tarvik::enumFromRawName<Enumeration>(*value);
    if (into)
        return std::nullopt;
    return std::string(flag) + " takes one of " + std::string(known) + ".";
}

// The photos' bytes, or why they cannot be sent. Their sizes are added up before any is read.
std::variant<std::vector<std::string>, std::string> readPhotos(const std::vector<std::filesystem::path>& photos)
{
    std::uintmax_t total = 0;
    for (const auto& photo : photos) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(photo, error);
        if (error)
            return photo.string() + " cannot be read: " + error.message() + ".";
        total += size;
    }
    // The size is rounded up to whole KiB. With a limit of N KiB, one byte too many shows as N + 1
    // and not as N, which would read as being within the limit.
    if (total > TarvikBuildAppLaunch::photoBytesLimit)
        return "the photos come to " + std::to_string((total + 1023) / 1024) + " KiB, more than the " +
               std::to_string(TarvikBuildAppLaunch::photoBytesLimit / 1024) + " KiB a build can send.";
    std::vector<std::string> read;
    for (const auto& photo : photos) {
        std::ifstream file(photo, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(file), {});
        // Finds a file that did not open, which sets the fail state. The iterators read the buffer
        // directly and leave the stream's state alone, so an empty photo passes as zero bytes.
        if (!file.eof() && file.fail())
            return photo.string() + " cannot be read.";
        // A file that grew since it was measured is sent only as far as it was counted.
        if (bytes.size() > TarvikBuildAppLaunch::photoBytesLimit)
            bytes.resize(TarvikBuildAppLaunch::photoBytesLimit);
        read.push_back(std::move(bytes));
    }
    return read;
}

// Why a further turn of the build is asked for.
std::string nextTurnReason(TarvikAppBuilderAgent::NextTurn why, std::size_t failedChecks)
{
    using NextTurn = TarvikAppBuilderAgent::NextTurn;
    // The fallback, kept when the turn is neither for a smaller app nor for the document alone and
    // no check failed. The two named reasons come first, so failed checks are not mentioned beside
    // them.
    std::string reason = "asking for the project the reply left out";
    if (why == NextTurn::smaller)
        reason = "the reply was cut off; asking for a smaller app";
    else if (why == NextTurn::documentOnly)
        reason = "files came without a document; asking for it";
    else if (failedChecks > 0)
        reason = "mending " + std::to_string(failedChecks) + " failed checks";
    return reason;
}

// Keeps the built app as a made app and returns its package. The brief goes with it; a revision is
// written over the package it revises.
std::filesystem::path keptPackage(const TarvikAgentBuildResult& result, const std::string& brief,
                                  const std::optional<std::filesystem::path>& revise,
                                  const std::optional<TarvikAppDocument>& previous, std::FILE* out)
{
    // The brief goes first, so that a window meeting the new package finds what made it.
    const std::string bytes = TarvikAppPackage::encode(*result.document);
    // Losing the brief is not worth losing the app, so a failure here is printed and the package
    // is still written. The brief is filed under the package's bytes, which is why the same
    // `bytes` must be what is written below.
    try {
        TarvikPackageBriefs::keep(bytes, brief);
        if (result.recorded)
            TarvikPackageBriefs::keepRecorded(bytes);
    } catch (const std::exception& error) {
        printNow(out, std::string("The brief is not kept with the package: ") + error.what() + "\n");
    }
    // A revision is written over the package it revises, where a window playing it sees it; a
    // made app keeps the version it replaced, and a package from elsewhere becomes a made app
    // whose first version is what the file held.
    if (revise && TarvikMadeApps::isKept(*revise)) {
        TarvikMadeApps::revise(*revise, bytes);
        return *revise;
    }
    if (!revise)
        return TarvikMadeApps::keepNew(*result.document, bytes);
    // A package from elsewhere needs `previous`, which run has read whenever `revise` is set. The
    // made app is created with the old document and then revised, so the old version stays in its
    // history. The person's own file is replaced last: if keeping the made app throws, that file
    // is still as it was.
    const std::filesystem::path package = TarvikMadeApps::keepNew(*result.document,
                                                                  TarvikAppPackage::encode(*previous));
    TarvikMadeApps::revise(package, bytes);
    tarvik::writeAtomically(*revise, bytes);
    return package;
}

} // namespace

std::variant<TarvikBuildAppLaunch, std::string> TarvikBuildAppLaunch::from(const tarvik::LaunchArguments& arguments)
{
    const auto brief = arguments.value("-buildapp");
    // A brief of nothing but spaces is refused like a missing one. The trimming is for this test
    // alone; the brief is passed on as it was typed.
    if (!brief || tarvik::text::trimmingWhitespaceAndNewlines(*brief).empty())
        return std::string("-buildapp needs the brief after it, as in: -buildapp \"a habit tracker\"");
    TarvikBuildAppLaunch launch{*brief};
    std::optional<TarvikMode> mode;
    if (auto refused = chosen(arguments, "-mode", mode, "plan, build and thinking"))
        return *refused;
    launch.mode = mode.value_or(TarvikMode::build);
    if (auto refused = chosen(arguments, "-platform", launch.platform, "ios, android, web and expo"))
        return *refused;
    // An unknown model is refused before anything is built, and the sentence lists the names that
    // would do. Without the flag the model stays empty and no selection is passed to the agent.
    if (arguments.has("-model")) {
        const auto model = arguments.value("-model");
        if (!model || !TarvikModel::isWired(*model))
            return "There is no model called \"" + model.value_or("") + "\". Name one of: " +
                   tarvik::text::joined(
                       std::vector<std::string>(TarvikModel::wiredModels().begin(), TarvikModel::wiredModels().end()),
                       ", ") +
                   ".";
        launch.model = model;
    }
    if (arguments.has("-revise")) {
        const auto file = arguments.value("-revise");
        if (!file || file->empty())
            return std::string("-revise needs the .tarvikapp package of the app to change after it.");
        launch.revise = *file;
    }
    // The list is walked by hand because "-photo" may be repeated: "-photo a.png -photo b.png"
    // gives two photos in that order. Stepping over the file name keeps it from being read as a
    // flag.
    const auto& all = arguments.all();
    for (std::size_t index = 1; index < all.size(); ++index) {
        if (all[index] != "-photo")
            continue;
        if (index + 1 == all.size() || all[index + 1].empty())
            return std::string("-photo needs the photo's file after it.");
        launch.photos.emplace_back(all[++index]);
    }
    launch.mock = arguments.has("-mock");
    launch.preview = !arguments.has("-nopreview");
    return launch;
}

// Puts the outcome into text without printing it. Text that came with the reply goes through
// terminalText, so it cannot steer the terminal with control sequences.
std::string TarvikBuildAppLaunch::resultLines(const TarvikAgentBuildResult& result,
                                              const std::optional<TarvikAppDocument>& previous)
{
    std::string text;
    if (!result.thought.empty())
        text += "Thought: " + tarvik::text::terminalText(result.thought) + "\n";
    for (const auto& line : result.plan)
        text += "Plan: " + tarvik::text::terminalText(line) + "\n";
    for (const auto& todo : result.todos)
        text += "To-do: " + tarvik::text::terminalText(todo) + "\n";
    for (const auto& question : result.questions) {
        text += "Question: " + tarvik::text::terminalText(question.prompt) + "\n";
        for (const auto& option : question.options)
            text += "  Option: " + tarvik::text::terminalText(option) + "\n";
    }
    // With questions open or no document there is no app to describe, so the text ends before the
    // activity and the checks. run uses the same test to decide whether a package is kept.
    if (!result.questions.empty() || !result.document)
        return text;
    const TarvikAgentActivity feed = TarvikAgentActivitySynth::make(result.document, previous, result.narration,
                                                                    result.thought, std::nullopt);
    text += "Activity: " + tarvik::text::terminalText(feed.summary) + "\n";
    for (const auto& step : feed.steps) {
        // As the window's feed shows a step: what it touched, else what it says.
        text += "  " + feedLabel(step.verb);
        if (step.target)
            text += " " + tarvik::text::terminalText(step.target->fileLabel());
        else if (!step.detail.empty())
            text += " " + tarvik::text::terminalText(step.detail);
        if (step.hasDiffStats())
            text += " +" + std::to_string(step.added) + " -" + std::to_string(step.removed);
        text += "\n";
    }
    // Just the broken findings are listed; lesser ones are passed over. They are there to be read:
    // the package is still kept and the exit status does not depend on them.
    for (const auto& problem : TarvikDocumentCheck::run(*result.document))
        if (problem.severity == TarvikDocumentProblem::Severity::broken)
            text += "FAILED: " + tarvik::text::terminalText(problem.where_) + ": " +
                    tarvik::text::terminalText(problem.detail) + "\n";
    return text;
}

namespace {

// The platform of the app revised; phones when it names none or there is none.
TarvikPlatform revisedPlatform(const std::optional<TarvikAppDocument>& previous)
{
    // A platform name the enumeration does not know leaves this empty, so it ends at the same
    // default as no name.
    std::optional<TarvikPlatform> platformOfPrevious;
    if (previous && previous->platform)
        platformOfPrevious = tarvik::enumFromRawName<TarvikPlatform>(*previous->platform);
    return platformOfPrevious.value_or(TarvikPlatform::ios);
}

// The app's name when no line gave it yet, what the build did, the tokens it took, and whether
// recordings answered.
void printResult(std::FILE* out, const TarvikAgentBuildResult& result, const std::optional<TarvikAppDocument>& previous,
                 bool named)
{
    if (!named && result.document)
        printNow(out, "Name: " + tarvik::text::terminalText(result.document->name) + "\n");
    printNow(out, TarvikBuildAppLaunch::resultLines(result, previous));
    // The count is not part of the result but is asked of the agent class, so it is read after the
    // worker has been joined.
    const TarvikTokenCount tokens = TarvikAppBuilderAgent::lastTokens();
    printNow(out, "Tokens: " + std::to_string(tokens.input) + " in, " + std::to_string(tokens.output) + " out\n");
    if (result.recorded)
        printNow(out, "Recorded: the backend answered from its recordings, not a model.\n");
}

} // namespace

int TarvikBuildAppLaunch::run(int interrupt, std::FILE* out) const
{
    // Done first, so that an unreadable or oversized photo ends the run before the sign-in or any
    // model call.
    const auto photosRead = readPhotos(photos);
    if (const auto* refused = std::get_if<std::string>(&photosRead))
        return failed(out, *refused);
    const auto& images = std::get<std::vector<std::string>>(photosRead);

    std::optional<TarvikAppDocument> previous;
    if (revise) {
        try {
            previous = TarvikAppPackage::readFrom(*revise);
        } catch (const std::exception& error) {
            return failed(out, revise->string() + " cannot be read: " + error.what());
        }
    }
    // The flag wins, then the platform of the app being revised, then the default. A revision
    // without the flag thus stays on its platform.
    const TarvikPlatform target = platform.value_or(revisedPlatform(previous));

    // The desktop sign-in, restored as the application restores it: signed in, every model call
    // goes through the account's build function with its access token, renewed when it expires.
    std::optional<TarvikLaunchSignIn> signIn;
    // Held in run's scope and declared before the agent, so it outlives it. The mock needs no
    // account and skips the sign-in.
    if (!mock)
        signIn.emplace();

    // One of the two builders is set, chosen by `mock`; the worker uses the same flag to pick the
    // one it dereferences.
    std::unique_ptr<TarvikBuilding> mockBuilder;
    std::optional<TarvikAppBuilderAgent> agent;
    try {
        if (mock)
            mockBuilder = std::make_unique<MockBuilder>(TarvikAppExample::habitTracker(), std::chrono::seconds(0));
        else
            agent.emplace(std::make_shared<tarvik::http::CurlHttpClient>());
    } catch (const TarvikAgentError& error) {
        return failed(out, error.errorDescription());
    }
    const std::optional<TarvikAgentRequest> selection =
        model ? std::optional(TarvikModel::agentRequest(*model, TarvikModel::defaultEffort(*model))) : std::nullopt;

    // The worker signals its end through this descriptor, so one poll can wait for the build and
    // the interrupt together.
    const int finished = ::eventfd(0, EFD_CLOEXEC);
    // The worker writes result, failure and named without a lock. That holds because this thread
    // does not touch them until the join.
    std::optional<TarvikAgentBuildResult> result;
    std::string failure;
    bool named = false;
    std::jthread worker([&](std::stop_token stop) {
        // A reply asked again starts its text anew, and the watch with it.
        TarvikReveal::NameWatch watch;
        std::size_t seen = 0;
        const auto reveal = [&](const std::string& text) {
            if (named)
                return;
            if (text.size() < seen)
                watch = {};
            // The text arrives whole and grows from call to call. Its last length is kept so that
            // a shorter one reveals that the reply began again.
            seen = text.size();
            if (const auto name = watch.read(text)) {
                named = true;
                printNow(out, "Name: " + tarvik::text::terminalText(*name) + "\n");
            }
        };
        // Each further turn says why it is asked for, and its name line comes again.
        const auto nextTurn = [&](int turn, TarvikAppBuilderAgent::NextTurn why, std::size_t failedChecks) {
            // Turns are counted from zero but shown from one, so turn 1 prints as "Turn 2".
            printNow(out, "Turn " + std::to_string(turn + 1) + ": " + nextTurnReason(why, failedChecks) + "\n");
            named = false;
            watch = {};
            seen = 0;
        };
        // An exception leaving a thread's function would end the process, so failures are turned
        // into text here and reported by run after the join.
        try {
            result = mock ? mockBuilder->build(brief, previous, stop)
                          : agent->build(brief, previous, images, mode, target, selection, reveal, {}, stop, nextTurn);
        } catch (const TarvikAgentError& error) {
            failure = error.errorDescription();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // An eventfd takes a write of exactly eight bytes, hence the fixed width. This comes after
        // the handlers, so a failed build wakes the waiting thread as well.
        const std::uint64_t one = 1;
        static_cast<void>(::write(finished, &one, sizeof one));
    });
    pollfd waits[2] = {{finished, POLLIN, 0}, {interrupt, POLLIN, 0}};
    // A signal that breaks off poll just starts the wait again. A negative `interrupt` means there
    // is nothing to watch for, and then just the first entry is polled.
    while (::poll(waits, interrupt >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {}
    // The build is asked to stop when the wait ended without its signal. If both are ready at
    // once, the finished build wins and its result is kept.
    if (!(waits[0].revents & POLLIN))
        worker.request_stop();
    // The join has to come before the close, since the worker writes to the descriptor as its last
    // step. After an interrupt it also waits for the build to notice the stop request.
    worker.join();
    ::close(finished);
    if (!result)
        return failed(out, failure);

    printResult(out, *result, previous, named);
    if (!result->questions.empty() || !result->document)
        return 0;

    std::filesystem::path package;
    try {
        package = keptPackage(*result, brief, revise, previous, out);
    } catch (const std::exception& error) {
        return failed(out, std::string("the package cannot be written: ") + error.what());
    }
    // The flag alone decides here; without it the device is picked from the brief and not from the
    // target used for the build.
    const TarvikPreviewDevice device = platform ? TarvikPreviewTarget::device(*platform)
                                                : TarvikPreviewTarget::device(brief);
    const TarvikPlayAppLaunch play{package.string(), std::string(tarvik::rawName(device)), false, preview};
    // The app was built; a preview that cannot be shown does not undo that.
    static_cast<void>(play.run(out, interrupt));
    return 0;
}

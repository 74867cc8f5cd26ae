/*
 * Runs two jobs in a row on the shared handoff: the first reads the kept sign-in, which is
 * restored before the second starts the script that needs its tokens. The script makes a machine,
 * polls it for a screen address, then either fetches that address and judges the page or runs the
 * shell diagnostics. Polling, diagnosing and judging take their calls and output as functions or
 * plain values, so they run without a machine. Failed calls become printed lines, while Stopped is
 * rethrown by both loops and ends the second job without calling `end`.
 */
#include "TarvikMacApp/Diagnostics/DesktopScenario.hpp"

#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Diagnostics/ScenarioScript.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"

#include <exception>
#include <utility>

namespace TarvikMacDesktopScenario {

namespace {

using tarvik::json::Value;
using Job = tarvik::WorkHandoff::Job;

// In bytes: both what the fetch keeps of a page and what the verdict searches, so a longer search
// would need more to be kept too.
constexpr std::size_t desktopSearched = 400;
constexpr std::int64_t desktopShown = 200;

// A missing key, a value that is not a string and an answer that is not an object all give
// nothing, so {"url": 5} reads the same as no url.
std::optional<std::string> desktopText(const Value& answer, const char* key)
{
    if (!answer.is_object())
        return std::nullopt;
    const auto found = answer.find(key);
    return found != answer.end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
}

void desktopScript(const Context& context, std::stop_token stop)
{
    // Passed on as a function, so each call below can ask for a token when it needs one instead of
    // sharing one fetched at the start.
    const TarvikComputerClient::AccessToken token = [&auth = context.auth, stop] { return auth.accessToken(stop); };
    // Checked before anything is created, so without a session no machine is started.
    if (!token())
        return TarvikMacScenario::say("no session \u2014 sign in first");

    TarvikMacScenario::heading("1. A machine");
    Value created;
    try {
        created = TarvikComputerClient::call(TarvikComputerVerb::create, std::nullopt, std::nullopt, token, stop);
    } catch (const std::exception& error) {
        return TarvikMacScenario::say(std::string("FAILED to start one: ") + error.what());
    }
    const auto sandbox = TarvikMacScenario::machineID(created);
    if (!sandbox)
        return TarvikMacScenario::say("FAILED: no sandbox id back");
    TarvikMacScenario::say("machine: " + *sandbox);
    // It has to be a named local: its destructor then runs on each return and exception below,
    // whereas an unnamed temporary would end on this very line. It comes after the id check
    // because it needs the id.
    const TarvikMacScenario::MachineRelease release(*sandbox, token);

    TarvikMacScenario::heading("2. Asking for the screen, the way the button does");
    const auto started = std::chrono::steady_clock::now();
    // Real time for the script. An interrupted sleep is turned into Stopped, which leaves the
    // waiting loop at once because that loop pauses outside its try block.
    const Pacing pacing{[started] { return std::chrono::steady_clock::now() - started; },
                        [stop](std::chrono::seconds pause) {
                            if (!tarvik::sleepFor(pause, stop))
                                throw TarvikMacScenarioScript::Stopped();
                        }};
    const auto address = awaitScreen(
        [&] { return TarvikComputerClient::call(TarvikComputerVerb::desktop, *sandbox, std::nullopt, token, stop); },
        pacing, TarvikMacScenario::say);
    // Without an address there is nothing to fetch, so step 3 is skipped and the headings go from
    // 2 to 4.
    if (!address) {
        TarvikMacScenario::heading("4. Why not");
        return diagnose(
            [&](const std::string& command) { return TarvikComputerClient::run(command, *sandbox, token, stop); },
            TarvikMacScenario::say);
    }

    TarvikMacScenario::heading("3. Is that address actually serving a screen?");
    // Only the page's start is judged, so only that is kept: the address came in an answer.
    std::string start;
    std::size_t received = 0;
    tarvik::http::BodyHandler keepStart;
    keepStart.onChunk = [&start, &received](std::string_view chunk) {
        received += chunk.size();
        // With 300 bytes held, a chunk of 250 adds only its first 100, while `received` still
        // grows by all 250. The check also keeps the subtraction from wrapping below zero.
        if (start.size() < desktopSearched)
            start.append(chunk.substr(0, desktopSearched - start.size()));
    };
    tarvik::http::Response page;
    try {
        page = context.client->stream({.method = "GET", .url = *address, .timeout = std::chrono::seconds(30)},
                                      keepStart, stop);
    } catch (const std::exception& error) {
        return TarvikMacScenario::say(std::string("FAILED to reach it: ") + error.what());
    }
    for (const std::string& line : pageLines(page.status, start, received))
        TarvikMacScenario::say(line);
}

} // namespace

std::optional<std::string> awaitScreen(const std::function<Value()>& screen, const Pacing& pacing,
                                       const std::function<void(const std::string&)>& say)
{
    // The loop ends only by an address, by the count at the bottom or by an exception. A failed
    // call uses up a try like an answer that is not ready.
    for (int attempt = 1;; ++attempt) {
        const std::string number = std::to_string(attempt);
        try {
            const Value answer = screen();
            // A missing `ready`, or one that is not a boolean, counts as not ready; the string
            // "true" would not do.
            const auto found = answer.is_object() ? answer.find("ready") : answer.end();
            const bool ready = found != answer.end() && found->is_boolean() && found->get<bool>();
            const auto url = desktopText(answer, "url");
            const auto stage = desktopText(answer, "stage");
            const auto error = desktopText(answer, "error");
            // Whole seconds, cut and not rounded: 3.9 seconds prints as 3s.
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(pacing.elapsed()).count();
            say("try " + number + " at " + std::to_string(seconds) + "s: ready=" + (ready ? "true" : "false") +
                " url=" + url.value_or("\u2014") + " " + (stage ? "stage=" + *stage : "") + " " +
                (error ? "error=" + *error : ""));
            // All three are needed: a url sent while `ready` is still false is printed but not
            // used, and one that does not parse leads to another try.
            if (ready && url && tarvik::Url::parse(*url))
                return url;
        } catch (const TarvikMacScenarioScript::Stopped&) {
            throw;
        } catch (const std::exception& failure) {
            say("try " + number + ": FAILED " + failure.what());
        }
        // The pause comes before the count is checked, so the last try is followed by one too: 20
        // tries mean 20 pauses, at least 60 seconds in all before giving up.
        pacing.pause(screenPause);
        if (attempt == screenTries) {
            say("FAILED: the screen never became ready \u2014 this is the spinner people see");
            return std::nullopt;
        }
    }
}

const std::vector<Diagnostic>& diagnostics()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. In the two listening checks grep's status decides, so "none" is also printed
    // when the tool itself is absent.
    static const std::vector<Diagnostic> all{
        {"is netstat there at all", "command -v netstat || echo NO-NETSTAT"},
        {"is ss there", "command -v ss || echo NO-SS"},
        {"what is listening, per ss", "ss -tuln 2>/dev/null | grep -E ':(5900|6080)' || echo none"},
        {"what is listening, per netstat", "netstat -tuln 2>/dev/null | grep -E ':(5900|6080)' || echo none"},
        {"processes", "pgrep -a -f 'Xvfb|x11vnc|novnc' | head -5 || echo none"},
        {"the boot log", "tail -12 /tmp/boot-screen.log 2>/dev/null || echo none"},
        {"the noVNC log", "tail -8 /tmp/novnc.log 2>/dev/null || echo none"},
        {"does the page answer inside the box",
         "curl -s -o /dev/null -w '%{http_code}' http://127.0.0.1:6080/vnc.html || echo no-curl"},
    };
    return all;
}

void diagnose(const std::function<TarvikComputerRun(const std::string&)>& run,
              const std::function<void(const std::string&)>& say)
{
    for (const Diagnostic& diagnostic : diagnostics()) {
        std::string output;
        try {
            const TarvikComputerRun result = run(diagnostic.command);
            // Both streams are joined, errors last, so a command that only complains still shows
            // why.
            output = tarvik::text::trimmingWhitespaceAndNewlines(result.standardOutput + result.standardError);
        } catch (const TarvikMacScenarioScript::Stopped&) {
            throw;
        } catch (const std::exception&) {
            // A call that fails is printed as "(nothing)" and the remaining diagnostics still run.
            output.clear();
        }
        say(std::string(diagnostic.label) + ": " + (output.empty() ? "(nothing)" : output));
    }
}

std::vector<std::string> pageLines(int status, std::string_view body, std::optional<std::size_t> received)
{
    // The cut is made in bytes and may split a character, so invalid UTF-8 is replaced after it,
    // before the text is searched or printed.
    const std::string decoded = tarvik::text::replacingInvalidUtf8(body.substr(0, desktopSearched));
    const std::string lowered = tarvik::text::lowercased(decoded);
    const bool screen = lowered.find("vnc") != std::string::npos || lowered.find("canvas") != std::string::npos;
    // The size is that of the whole page when the caller knows it: a 5000-byte page of which 400
    // were kept prints 5000 bytes. The verdict goes by the text alone; the status is only printed.
    return {"HTTP " + std::to_string(status) + ", " + std::to_string(received.value_or(body.size())) + " bytes",
            screen ? "PASS: a real screen is being served"
                   : "SUSPECT: something answered, but it does not look like a screen",
            tarvik::text::prefix(decoded, desktopShown)};
}

void run(const Context& context)
{
    // Each job copies the context, which shares ownership of the client but merely refers to
    // `auth` and `work`, so those two must outlive the jobs.
    context.work.start([context](std::stop_token) -> Job {
        const auto kept = TarvikOrbAuth::keptSignIn();
        return [context, kept] {
            context.auth.restore(kept);
            // Started from inside the job that restores the sign-in, so the script cannot ask for
            // a token earlier. The return type is spelled out because the empty job and the lambda
            // returned below have different types.
            context.work.start([context](std::stop_token stop) -> Job {
                try {
                    desktopScript(context, stop);
                } catch (const TarvikMacScenarioScript::Stopped&) {
                    return {};
                }
                return [end = context.end] { end(0); };
            });
        };
    });
}

} // namespace TarvikMacDesktopScenario

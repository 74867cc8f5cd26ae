/*
 * Checks a -maketool command line and has the builder agent produce what the brief asks for. The
 * agent runs on a worker thread and its text is printed as it grows, while the calling thread
 * waits for the end of the work or a quit signal. Result, failure text and printer are shared
 * without a lock, so the calling thread reads them after joining the worker. It then prints a body
 * that was not streamed as it stands, and the title, file extension and thought.
 */
#include "TarvikMacApp/Entry/MakeToolLaunch.hpp"

#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Entry/LaunchSignIn.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

namespace {

std::string toolNames()
{
    std::string names;
    // The names come from the enum's own table, so the sentence in from() follows a change there.
    for (const auto& [tool, name] : tarvik::EnumNames<TarvikTool>::table)
        names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

// Prints the deliverable as it grows; an attempt made again after a passing failure starts over
// on a line of its own.
class BodyPrinter {
public:
    explicit BodyPrinter(std::FILE* out) : m_out(out) {}

    void show(const std::string& body)
    {
        // Each body is the whole text so far, and just the part after the last one is printed:
        // "Hel" then "Hello" prints "lo". If "Hi" follows, it does not continue "Hello" and is
        // printed in full on a new line.
        if (body.size() < m_printed.size() || body.compare(0, m_printed.size(), m_printed) != 0) {
            std::fputs("\n", m_out);
            m_printed.clear();
        }
        std::fputs(
            tarvik::text::terminalText(std::string_view(body).substr(m_printed.size()), tarvik::text::LineBreaks::kept)
                .c_str(),
            m_out);
        std::fflush(m_out);
        // The raw text is kept, not its terminal form, because the next raw body is compared with
        // it.
        m_printed = body;
    }
    const std::string& printed() const { return m_printed; }

private:
    std::FILE* m_out;
    std::string m_printed;
};

} // namespace

std::variant<TarvikMakeToolLaunch, std::string> TarvikMakeToolLaunch::from(const tarvik::LaunchArguments& arguments)
{
    const auto tool = arguments.value("-maketool");
    const auto brief = arguments.value("-maketool", 2);
    if (!tool || !brief)
        return "-maketool needs the tool and the brief after it, as in: -maketool docs \"A one-page onboarding "
               "guide\"";
    if (!tarvik::enumFromRawName<TarvikTool>(*tool))
        return "There is no tool called \"" + *tool + "\". Name one of: " + toolNames() + ".";
    if (tarvik::text::trimmingWhitespaceAndNewlines(*brief).empty())
        return std::string("The brief is empty: say after the tool what it is to make.");
    return TarvikMakeToolLaunch{*tool, *brief};
}

int TarvikMakeToolLaunch::run(int quitSignals, std::FILE* out) const
{
    // Not named again, but the sign-in is lent while this lives; made before the agent, it is
    // destroyed after it.
    const TarvikLaunchSignIn signIn;
    const TarvikAppBuilderAgent agent = TarvikAppBuilderAgent::withKeptKeys(
        std::make_shared<tarvik::http::CurlHttpClient>());
    BodyPrinter printer(out);
    std::optional<TarvikAppBuilderAgent::ToolProduceResult> result;
    std::string failure;
    const int finished = ::eventfd(0, EFD_CLOEXEC);
    std::jthread worker([&](std::stop_token stop) {
        try {
            // The dereference relies on from() having accepted the tool's name.
            result = agent.produceTool(
                *tarvik::enumFromRawName<TarvikTool>(tool), brief, std::nullopt, {},
                [&printer](const std::string& body) { printer.show(body); }, stop);
        } catch (const TarvikAgentError& error) {
            failure = error.errorDescription();
        } catch (const TarvikKieError& error) {
            failure = error.errorDescription();
        } catch (const std::exception& error) {
            // Once a stop was requested, an error caught here is shown as the cancellation.
            failure = stop.stop_requested() ? std::string("cancelled") : std::string(error.what());
        }
        const std::uint64_t one = 1;
        static_cast<void>(::write(finished, &one, sizeof one));
    });
    pollfd waits[2] = {{finished, POLLIN, 0}, {quitSignals, POLLIN, 0}};
    while (::poll(waits, quitSignals >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {}
    // Work that has finished by the time the wait ends is not cancelled, even if a quit byte came
    // too.
    if (!(waits[0].revents & POLLIN))
        worker.request_stop();
    worker.join();
    ::close(finished);

    std::string shown = printer.printed();
    // A reply that was not the JSON asked for streamed no body: it is the deliverable itself.
    if (result && shown != result->body) {
        // A body that differs from what was streamed is printed whole, on a new line below it.
        std::fprintf(out, "%s%s", shown.empty() ? "" : "\n",
                     tarvik::text::terminalText(result->body, tarvik::text::LineBreaks::kept).c_str());
        shown = result->body;
    }
    if (!shown.empty() && !shown.ends_with('\n'))
        std::fputs("\n", out);
    if (!result) {
        std::fprintf(out, "tool failed: %s\n", tarvik::text::terminalText(failure).c_str());
        return 1;
    }
    std::fprintf(out, "Title: %s\nFile extension: %s\nThought: %s\n", tarvik::text::terminalText(result->title).c_str(),
                 tarvik::text::terminalText(result->fileExtension).c_str(),
                 tarvik::text::terminalText(result->thought).c_str());
    return 0;
}

/*
 * Has an agent deploy a one-page site from a folder of its own and then fetches the address to see
 * whether that very page is served. Setup runs first and names the folder, the page's mark and the
 * project alike, because the final check compares them. A worker then runs the conversation: each
 * reply may ask for one command, which is judged, run or turned down, and answered with two new
 * turns. The last address seen in any command's output goes on to the liveness check. All effects
 * pass through Services, so the conversation itself holds no direct tie to the model or the
 * network.
 */
#include "TarvikMacApp/Diagnostics/DeployScenario.hpp"

#include "TarvikMacApp/AgentTools/AgentTools.hpp"
#include "TarvikMacApp/AgentTools/ComputerUse.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Pipeline/Brief.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include <cmath>
#include <exception>
#include <future>
#include <memory>
#include <mutex>

namespace TarvikMacDeployScenario {

namespace {

namespace text = tarvik::text;
using TarvikMacScenario::ScenarioFolder;

// Upper limit on the agent's replies, and so on its commands; the same number is given to the tool
// list in deploy.
constexpr int deploySteps = 8;
constexpr std::string_view deployScheme = "https://";
// The hosting service: where its deployments are served, and the path of its sign-in page that a
// protected deployment redirects to.
constexpr std::string_view deployDomain = "vercel.app";
constexpr std::string_view deploySignInPath = "vercel.com/sso";
// A host name is at most 253 characters; an address longer than that is no deployment's.
constexpr std::size_t deployHostLimit = 253;

constexpr const char* deployRequest =
    "Deploy the site in this folder to Vercel, to production. It is a plain static site \u2014 one index.html, no "
    "build step. Nothing can be typed at a prompt, so every command has to run without asking anything. When it is "
    "deployed, tell me the URL.";
constexpr const char* deployRule =
    "Never write out a command's output yourself, and never imitate the way results are shown in this conversation. "
    "Ask for the command to run and wait for what actually comes back. A made-up result is indistinguishable from a "
    "real one until somebody relies on it.";

const tarvik::text::Regex& deployAddressPattern()
{
    // Built once and kept. The domain is escaped so that its dot matches only a dot.
    static const tarvik::text::Regex pattern("https://[a-z0-9.-]+\\." +
                                             tarvik::text::Regex::escapedPattern(deployDomain));
    return pattern;
}

// Must accept the same characters as the bracket in deployAddressPattern: deploymentAddress uses
// it to find the stretch of text that the pattern then judges.
bool isHostCharacter(char character)
{
    return (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9') || character == '.' ||
           character == '-';
}

// What the agent is told when a command of its was not run, as a chat tells it.
std::string deployNotRun(const std::string& command, const std::string& why)
{
    return "You asked to run this on the person's computer:\n\n$ " + command + "\n\nIt was not run. " + why +
           "\n\nThat was decided, not an error, so do not try it again in another form. Say plainly what you cannot "
           "do without it, and carry on with what is still possible.";
}

// The step's command, judged and, when it may, run; the turns it adds to the conversation.
void deployCommand(const Services& services, const Setup& setup, const std::string& command,
                   const TarvikMacReply& reply, std::vector<TarvikLinkTurn>& conversation,
                   std::optional<std::string>& address, std::stop_token stop)
{
    services.print("\n$ " + command);
    const TarvikMacHere::Verdict verdict = services.decide(command);
    using Kind = TarvikMacHere::Verdict::Kind;
    // Commands stay sandboxed unless the person allows one that had to be asked about; only that
    // path raises the boundary to full rights, and only for this one command.
    auto boundary = TarvikMacHere::Boundary::sandboxed;
    std::optional<std::string> notRun;
    if (verdict.kind() == Kind::refused) {
        services.print("  (refused: " + verdict.reason() + " \u2014 not run)");
        notRun = "It was refused on this computer: " + verdict.reason();
    } else if (verdict.kind() == Kind::ask) {
        if (services.consent(command, verdict.reason(), stop)) {
            services.print("  (asked the person: " + TarvikMacScenario::verdictText(verdict) +
                           " \u2014 they allowed it)");
            boundary = TarvikMacHere::Boundary::fullRights;
        } else {
            services.print("  (asked the person: " + TarvikMacScenario::verdictText(verdict) +
                           " \u2014 not allowed, not run)");
            notRun = "The person did not allow it. They were asked because: " + verdict.reason();
        }
    }
    // Consent can take minutes, so the stop is checked again before anything is run.
    if (stop.stop_requested())
        return;
    if (notRun) {
        // The agent's own reply goes in first and the explanation follows as the person's turn, so
        // the next request ends with something for the agent to answer.
        conversation.push_back(TarvikMacScenario::agentTurn(reply.text));
        conversation.push_back(TarvikMacScenario::personTurn(deployNotRun(command, *notRun)));
        return;
    }
    const TarvikComputerRun result = services.run(command, setup.folder, boundary, stop);
    if (stop.stop_requested())
        return;
    // Both streams are joined because a tool may print its address on either one. Only the printed
    // line is cut to 400; the address is looked for in the whole output.
    const std::string output = text::trimmingWhitespaceAndNewlines(result.standardOutput + "\n" + result.standardError);
    services.print("  exit " + std::to_string(result.exitCode) + ": " + text::prefix(output, 400));
    // A later address replaces an earlier one, while a command that prints none leaves the earlier
    // one in place.
    if (std::optional<std::string> found = deploymentAddress(output))
        address = std::move(found);
    conversation.push_back(TarvikMacScenario::agentTurn("On this computer, in " + setup.folder.string() + "\n\n" +
                                                        TarvikMacComputerUse::note(command, result)));
    conversation.push_back(TarvikMacScenario::personTurn(TarvikMacComputerUse::observation(command, result, true)));
}

// Is the page at `address` live, public and the one deployed?
void deployLiveness(const Services& services, const Setup& setup, const std::optional<std::string>& address,
                    std::stop_token stop)
{
    services.heading("Is it actually live?");
    if (!address) {
        services.print("FAILED: no deployment URL came back");
        return;
    }
    services.print("url: " + *address);
    try {
        const Page page = services.fetch(*address, stop);
        services.print("HTTP " + std::to_string(page.status) + ", " + std::to_string(page.received) +
                       " bytes, landed on " + page.landedOn);
        const auto holds = [&page](std::string_view piece) { return page.body.find(piece) != std::string::npos; };
        // This test comes before the page test because a protected deployment also answers, only
        // with a sign-in page. Either sign is enough: the address landed on or the text in the
        // body.
        if (page.landedOn.find(deploySignInPath) != std::string::npos || holds("Authentication Required"))
            services.print("DEPLOYED, but not public: this Vercel account has deployment protection on, so the URL "
                           "redirects to a sign-in. That is a Vercel setting, not the deploy.");
        else if (holds("id=mark") && holds(setup.project))
            services.print("PASS: the page an agent deployed is live, public and is the right one");
        else
            services.print("SUSPECT: reachable, but this is not the page that was deployed");
    } catch (const std::exception& failure) {
        // A fetch that failed because of the stop is not reported as an unreachable page.
        if (stop.stop_requested())
            return;
        services.print(std::string("FAILED to reach it: ") + failure.what());
    }
    services.print("\nproject to clean up: " + setup.project);
}

// The person's answer to one consent question, given once: by the alert, or by the wait running out.
struct DeployAnswer {
    std::promise<bool> promise;
    std::once_flag once;

    void give(bool allowed)
    {
        // Setting a promise twice throws, and the alert and the waiting worker may both try. The
        // first answer counts and later ones are ignored.
        std::call_once(once, [&] { promise.set_value(allowed); });
    }
};

Page deployFetch(const std::string& address, std::stop_token stop)
{
    tarvik::http::Request request;
    request.url = address;
    request.timeout = std::chrono::seconds(60);
    request.maxRedirects = 10;
    // The address came from what a command printed: nothing on this computer is reached through it.
    request.allowAddress = [](const std::string& numeric) { return !tarvik::http::isLoopbackAddress(numeric); };
    Page page;
    tarvik::http::BodyHandler handler;
    // Counts every byte received but keeps only the first pageKept of them, so a very large page
    // cannot fill memory and its reported size is still right.
    handler.onChunk = [&page](std::string_view chunk) {
        page.received += chunk.size();
        if (page.body.size() < pageKept)
            page.body.append(chunk.substr(0, pageKept - page.body.size()));
    };
    const tarvik::http::Response head = TarvikMacChatRun::Connection::standard().client->stream(request, handler,
                                                                                                std::move(stop));
    page.status = head.status;
    // With no final address in the answer, the requested one is reported.
    page.landedOn = head.url.empty() ? address : head.url;
    // The cut at pageKept may fall inside a multi-byte character, so the kept text is repaired
    // once the whole body is in.
    page.body = text::replacingInvalidUtf8(page.body);
    return page;
}

} // namespace

// The fraction is dropped: 1700000000.9 gives "ambrel-probe-1700000000". Two runs within one
// second get the same name, which deploy resolves with a suffix.
std::string projectName(double unixSeconds)
{
    return "ambrel-probe-" + std::to_string(static_cast<long long>(std::floor(unixSeconds)));
}

std::string pageFor(const std::string& project)
{
    return "<!doctype html><meta charset=utf-8><title>Ambrel probe</title><h1>Deployed by an agent</h1><p id=mark>" +
           project + "</p>";
}

std::optional<std::string> deploymentAddress(std::string_view output)
{
    // A plain search finds the domain, which is rare in any output; the run of host characters
    // around it, which is all the pattern could match, is then judged by the pattern. Matches never
    // overlap (a run holds no "://"), so the first domain that belongs to one gives the first match.
    const std::string dottedDomain = "." + std::string(deployDomain);
    for (std::size_t found = output.find(deployDomain); found != std::string_view::npos;
         found = output.find(deployDomain, found + 1)) {
        if (found == 0 || output[found - 1] != '.')
            continue;
        const std::size_t at = found - 1;
        std::size_t start = at;
        // The limit bounds the walk, so a long run of host characters holding the domain many
        // times does not make the search scan the run again in full for each of them.
        while (start > 0 && at - start <= deployHostLimit && isHostCharacter(output[start - 1]))
            --start;
        // Skips a domain with nothing before its dot, a name that is too long, and one without the
        // scheme directly in front. The size comparison has to come before the subtraction, which
        // would wrap around for a start below 8.
        if (start == at || at - start > deployHostLimit || start < deployScheme.size() ||
            output.substr(start - deployScheme.size(), deployScheme.size()) != deployScheme)
            continue;
        std::size_t end = at + dottedDomain.size();
        while (end < output.size() && end - start <= deployHostLimit && isHostCharacter(output[end]))
            ++end;
        const std::string_view candidate = output.substr(start - deployScheme.size(),
                                                         end - start + deployScheme.size());
        if (const auto match = deployAddressPattern().firstMatch(candidate))
            return std::string(candidate.substr(match->range().location, match->range().length));
    }
    return std::nullopt;
}

// Ends in one of three ways: a reply without a command, a failed reply, or the step limit. Each of
// them goes on to the liveness check, since a command may have deployed the site before that
// point. A stop returns at once and skips the check.
void converse(const Services& services, const Setup& setup, std::stop_token stop)
{
    std::vector<TarvikLinkTurn> conversation{TarvikMacScenario::personTurn(deployRequest)};
    std::optional<std::string> address;
    for (int step = 1; step <= deploySteps; ++step) {
        TarvikMacReply reply;
        try {
            reply = services.reply(conversation, setup.brief, setup.model, setup.token, setup.tools, stop);
        } catch (const std::exception& failure) {
            if (stop.stop_requested())
                return;
            services.print("FAILED at step " + std::to_string(step) + ": " + failure.what());
            break;
        }
        if (stop.stop_requested())
            return;
        const std::optional<std::string> command = TarvikMacScenario::commandOf(reply);
        if (!command) {
            services.print("\nit said: " + text::prefix(reply.text, 600));
            break;
        }
        deployCommand(services, setup, *command, reply, conversation, address, stop);
        if (stop.stop_requested())
            return;
    }
    deployLiveness(services, setup, address, stop);
}

Services Services::standard(TarvikMacModel& model, tarvik::WorkHandoff& work)
{
    Services services;
    services.reply = [](const std::vector<TarvikLinkTurn>& conversation, const std::string& brief,
                        const std::string& modelName, const std::string& token,
                        const std::vector<TarvikMacTooling::Tool>& tools, std::stop_token stop) {
        return TarvikMacChatRun::reply(conversation, brief, modelName, token, {}, tools, stop);
    };
    services.decide = [](const std::string& command) {
        return TarvikMacHere::decision(command, TarvikMacHere::boundaryAvailable());
    };
    // The same request a chat puts up, shown by the main window's alert.
    services.consent = [&model, post = work.handBacker()](const std::string& command, const std::string& reason,
                                                          std::stop_token stop) {
        // Shared by the closure in the alert and the waiting worker, because either may be the
        // last to use it: the alert can be answered after the wait has run out.
        auto answer = std::make_shared<DeployAnswer>();
        std::future<bool> answered = answer->promise.get_future();
        const tarvik::Uuid id = tarvik::Uuid::random();
        // This code runs on a worker, while the model belongs to the main thread, so the question
        // is put up and later taken down through `post`.
        post([&model, id, command, reason, answer] {
            model.permission = TarvikMacPermission{id, command, reason,
                                                   [&model, id, answer](bool allowed) {
                                                       // Taking the question down ends this closure too.
                                                       const auto kept = answer;
                                                       // Another question may have replaced this one, so it
                                                       // is cleared only when the id still matches.
                                                       if (model.permission.peek() && model.permission.peek()->id == id)
                                                           model.permission = std::nullopt;
                                                       kept->give(allowed);
                                                   },
                                                   TarvikMacPermission::Kind::command};
        });
        const auto deadline = std::chrono::steady_clock::now() + consentWait;
        // Waits in steps of 100 milliseconds instead of once for the full time, so that a stop is
        // noticed quickly.
        while (answered.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) {
                // Unanswered counts as no, and the question is taken down.
                answer->give(false);
                post([&model, id] {
                    if (model.permission.peek() && model.permission.peek()->id == id)
                        model.permission = std::nullopt;
                });
                break;
            }
        }
        // Does not block: an answer has been given by now. If the alert's answer arrived just
        // before the wait ran out, that one is returned.
        return answered.get();
    };
    services.run = [](const std::string& command, const std::filesystem::path& folder, TarvikMacHere::Boundary boundary,
                      std::stop_token stop) { return TarvikMacHere::run(command, folder, boundary, stop); };
    services.fetch = deployFetch;
    services.print = TarvikMacScenario::printLine;
    services.heading = [](const std::string& title) {
        TarvikMacScenario::heading(title);
        // Flushed so that the heading is visible while the slow step after it is still running.
        std::fflush(stdout);
    };
    return services;
}

void deploy(TarvikMacModel& model, tarvik::WorkHandoff& work, std::function<void()> end)
{
    const std::string chosen = TarvikModel::resolvedName(
        TarvikMacScenario::argument("-model", model.library.peek().settings.modelName));
    TarvikMacScenario::inFolderOfItsOwn(
        model.auth, work, chosen,
        [](const std::filesystem::path& parent) {
            // Another name when the second's is taken already, so the project stays named by its folder.
            const std::string base = projectName(tarvik::SystemClock::shared().now().unixSeconds());
            // The count is shared so that copies of the naming closure go on from the same number.
            // The first call gives the base name, the second base-2, the third base-3.
            auto tried = std::make_shared<int>(0);
            std::optional<ScenarioFolder> made = ScenarioFolder::make(
                [base, tried] { return (*tried)++ == 0 ? base : base + "-" + std::to_string(*tried); }, parent);
            if (made) {
                try {
                    // Uses the folder's final name, suffix included, rather than `base`; deploy
                    // later takes the project name from that folder, and the two must agree for
                    // the page to be recognised.
                    made->write("index.html", pageFor(made->name()));
                } catch (const std::exception&) {}
            }
            return made;
        },
        [&model, &work, chosen](const std::string& token, const std::filesystem::path& folder) {
            Setup setup;
            setup.token = token;
            setup.model = chosen;
            setup.project = folder.filename().string();
            setup.folder = folder;
            setup.brief = TarvikMacChatRun::brief("orb") + "\n\n" + deployRule;
            setup.tools = TarvikMacAgentTools::available(std::nullopt, setup.folder, deploySteps);
            // The setup and services are copied into the returned closure because it runs later on
            // a worker, after these locals are gone. The model and the work object are only
            // referred to and have to outlive it.
            return [setup, services = Services::standard(model, work)](std::stop_token stop) {
                converse(services, setup, stop);
            };
        },
        std::move(end));
}

} // namespace TarvikMacDeployScenario

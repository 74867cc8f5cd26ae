#include "TarvikBackend/Computer/ComputerFunction.hpp"

#include "TarvikBackend/AccessToken.hpp"
#include "TarvikBackend/Computer/Sandbox.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Json.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <variant>
#include <vector>

namespace tarvik::backend {
namespace fs = std::filesystem;
namespace {

constexpr const char* computerVerbs[] = {"create", "status",  "pause",      "resume", "kill",
                                         "exec",   "desktop", "screenshot", "input"};

ServerResponse noSuchComputer()
{
    return ServerResponse::error(404, "There is no such computer: it was stopped, ended after a while unused, or "
                                      "was never yours.");
}

std::optional<std::string> computerText(const json::Value& object, const char* key)
{
    if (object.contains(key) && object[key].is_string())
        return object[key].get<std::string>();
    return std::nullopt;
}

// A number as a whole number, a fraction cut toward zero.
std::optional<std::int64_t> computerInteger(const json::Value& object, const char* key)
{
    if (!object.contains(key) || !object[key].is_number())
        return std::nullopt;
    if (object[key].is_number_float())
        return static_cast<std::int64_t>(object[key].get<double>());
    return object[key].get<std::int64_t>();
}

// The xdotool arguments for one screen action, or the reason it cannot be done.
std::variant<std::vector<std::string>, std::string> screenInputArguments(const json::Value& body)
{
    const auto action = computerText(body, "action");
    if (!action)
        return std::string("An input needs an \"action\".");
    const auto x = computerInteger(body, "x");
    const auto y = computerInteger(body, "y");
    std::vector<std::string> arguments;
    if (x && y)
        arguments = {"mousemove", std::to_string(*x), std::to_string(*y)};
    const auto clicks = [&](std::string repeat, const char* button) {
        arguments.insert(arguments.end(), {"click", "--repeat", std::move(repeat), button});
        return arguments;
    };
    if (*action == "move") {
        if (arguments.empty())
            return std::string("A move needs \"x\" and \"y\".");
        return arguments;
    }
    if (*action == "click")
        return clicks("1", "1");
    if (*action == "double_click")
        return clicks("2", "1");
    if (*action == "right_click")
        return clicks("1", "3");
    if (*action == "scroll") {
        const auto direction = computerText(body, "direction").value_or("down");
        if (direction != "up" && direction != "down")
            return std::string("A scroll goes \"up\" or \"down\".");
        const std::int64_t amount = computerInteger(body, "amount").value_or(3);
        return clicks(std::to_string(std::max<std::int64_t>(amount, 1)), direction == "up" ? "4" : "5");
    }
    if (*action == "type") {
        const auto text = computerText(body, "text");
        if (!text)
            return std::string("Typing needs a \"text\".");
        arguments.insert(arguments.end(), {"type", "--delay", "12", "--", *text});
        return arguments;
    }
    if (*action == "key") {
        const auto keys = computerText(body, "keys");
        std::istringstream words(keys.value_or(""));
        std::vector<std::string> chords{std::istream_iterator<std::string>(words), {}};
        if (chords.empty())
            return std::string("A key press needs \"keys\", such as Return or ctrl+alt+t.");
        arguments.insert(arguments.end(), {"key", "--"});
        arguments.insert(arguments.end(), chords.begin(), chords.end());
        return arguments;
    }
    return "Unknown action \"" + *action + "\": use move, click, double_click, right_click, scroll, type or key.";
}

json::Value screenInputAnswer(const CapturedRun& run)
{
    json::Value answer = {{"ok", run.exitCode == 0 && !run.timedOut}};
    if (!run.standardError.empty())
        answer["stderr"] = run.standardError;
    return answer;
}

// When the server runs as root each sandbox gets a host account of its own from a range no
// account of this machine uses, so no two sandboxes of a server share one; otherwise the server's own.
std::optional<HostUser> sandboxHostUser(unsigned sequence)
{
    if (::geteuid() != 0)
        return std::nullopt;
    constexpr uid_t first = 110000;
    constexpr unsigned count = 60000;
    for (unsigned attempt = 0; attempt < count; ++attempt) {
        const uid_t uid = first + (sequence + attempt) % count;
        if (::getpwuid(uid) == nullptr)
            return HostUser{uid, uid};
    }
    return std::nullopt;
}

} // namespace

ComputerFunction::ComputerFunction(ComputerSettings settings, const Clock& clock)
    : m_settings(settings),
      m_clock(clock),
      m_nextHostUser(static_cast<unsigned>(::getpid()) * 64),
      m_sweeper([this](std::stop_token stop) {
          std::mutex sleeping;
          std::unique_lock lock(sleeping);
          while (!m_sweep.wait_for(lock, stop, std::chrono::minutes(1), [] { return false; }) && !stop.stop_requested())
              endIdle();
      })
{}

ComputerFunction::~ComputerFunction()
{
    m_sweeper.request_stop();
    m_sweeper.join();
    m_sandboxes.clear();
    if (!m_runtimeFolder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_runtimeFolder, ignored);
    }
}

ServerResponse ComputerFunction::handle(const ServerRequest& request, const std::string& userID)
{
    json::Value call;
    try {
        call = json::parse(request.body);
    } catch (const std::exception&) {
        return ServerResponse::error(400, "The body is not valid JSON.");
    }
    const auto verb = call.is_object() ? computerText(call, "verb") : std::nullopt;
    if (!verb || std::find(std::begin(computerVerbs), std::end(computerVerbs), *verb) == std::end(computerVerbs))
        return ServerResponse::error(400, "Send {\"verb\", \"sandbox\", \"body\"} with the verb create, status, "
                                          "pause, resume, kill, exec, desktop, screenshot or input.");
    try {
        if (*verb == "create")
            return create(userID);
        const auto sandboxID = computerText(call, "sandbox");
        if (!sandboxID)
            return ServerResponse::error(400, "The verb " + *verb + " needs the \"sandbox\" it is for.");
        if (*verb == "kill") {
            if (auto sandbox = remove(*sandboxID, userID)) {
                sandbox->end();
                return ServerResponse::json(200, {{"ok", true}});
            }
            return noSuchComputer();
        }
        const auto sandbox = reach(*sandboxID, userID);
        if (!sandbox)
            return noSuchComputer();
        const json::Value body = call.contains("body") && call["body"].is_object() ? call["body"]
                                                                                   : json::Value::object();
        return act(*verb, sandbox, body);
    } catch (const ComputerProblem& problem) {
        return ServerResponse::error(problem.status, problem.what());
    }
}

const SandboxPrograms& ComputerFunction::programs()
{
    std::lock_guard lock(m_mutex);
    if (m_unavailable)
        throw ComputerProblem(503, *m_unavailable);
    if (m_programs)
        return *m_programs;
    try {
        auto programs = std::make_unique<SandboxPrograms>(SandboxPrograms::find());
        // Without user namespaces for an unprivileged account no sandbox can start; say so once,
        // plainly, instead of failing every start halfway.
        const CapturedRun probe = runCaptured(
            {.arguments = {programs->bubblewrap, "--unshare-user", "--ro-bind", "/", "/", "/bin/true"},
             .environment = {{"PATH", "/usr/bin:/bin"}},
             .user = sandboxHostUser(0)},
            std::chrono::seconds(10));
        if (probe.exitCode != 0)
            throw ComputerProblem(503, "The cloud computer cannot run on this server: user namespaces are not "
                                       "available (" +
                                           probe.standardError.substr(0, probe.standardError.find('\n')) + ").");
        // Beside the displays' sockets, on the same file system, so that a sandbox's folder can
        // hold a link to its display's socket.
        m_runtimeFolder = fs::path("/tmp") /
                          ("tarvik-computer-" + randomText(12, "abcdefghijklmnopqrstuvwxyz0123456789"));
        fs::create_directory(m_runtimeFolder);
        // Each sandbox's own folder inside belongs to its account; only passing through is allowed.
        fs::permissions(m_runtimeFolder, fs::perms(0711));
        m_programs = std::move(programs);
        return *m_programs;
    } catch (const ComputerProblem& problem) {
        m_unavailable = problem.what();
        throw;
    }
}

ServerResponse ComputerFunction::create(const std::string& userID)
{
    const SandboxPrograms& sandboxPrograms = programs();
    // Sandboxes past their idle limit are over even if the sweeper has not come by yet: they must
    // not count against the limits below.
    endIdle();
    std::string sandboxID;
    SandboxLayout layout{.screenWidth = m_settings.screenWidth,
                         .screenHeight = m_settings.screenHeight,
                         .serverIsRoot = ::geteuid() == 0};
    {
        std::lock_guard lock(m_mutex);
        int owned = m_starting[userID];
        for (const auto& [id, entry] : m_sandboxes)
            owned += entry.owner == userID ? 1 : 0;
        if (owned >= m_settings.perUser)
            return ServerResponse::error(429, "You already have " + std::to_string(owned) +
                                                  " computers running; stop one before starting another.");
        if (static_cast<int>(m_sandboxes.size()) + m_startingTotal >= m_settings.perServer)
            return ServerResponse::error(503, "This server runs as many computers as it can; try again later.");
        ++m_starting[userID];
        ++m_startingTotal;
        layout.user = sandboxHostUser(++m_nextHostUser);
        sandboxID = "sbx-" + randomText(20, "abcdefghijklmnopqrstuvwxyz0123456789");
    }
    std::shared_ptr<Sandbox> sandbox;
    std::optional<ComputerProblem> failure;
    try {
        sandbox = std::make_shared<Sandbox>(sandboxPrograms, layout, m_runtimeFolder / sandboxID);
    } catch (const ComputerProblem& problem) {
        failure = problem;
    } catch (const std::exception& error) {
        failure = ComputerProblem(503, std::string("The cloud computer could not be started: ") + error.what());
    }
    std::lock_guard lock(m_mutex);
    if (--m_starting[userID] == 0)
        m_starting.erase(userID);
    --m_startingTotal;
    if (failure)
        throw *failure;
    m_sandboxes[sandboxID] = {sandbox, userID, m_clock.now()};
    return ServerResponse::json(200, {{"sandboxID", sandboxID}});
}

std::shared_ptr<Sandbox> ComputerFunction::reach(const std::string& sandboxID, const std::string& userID)
{
    std::shared_ptr<Sandbox> expired;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_sandboxes.find(sandboxID);
        if (found == m_sandboxes.end() || found->second.owner != userID)
            return nullptr;
        const Date now = m_clock.now();
        // A call ends the idle period, unless it came too late: the sandbox is over, whether or
        // not the sweeper has come by yet.
        if (!isIdle(found->second, now)) {
            found->second.lastCall = now;
            return found->second.sandbox;
        }
        expired = std::move(found->second.sandbox);
        m_sandboxes.erase(found);
    }
    expired->end();
    return nullptr;
}

std::shared_ptr<Sandbox> ComputerFunction::remove(const std::string& sandboxID, const std::string& userID)
{
    std::shared_ptr<Sandbox> sandbox;
    bool expired = false;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_sandboxes.find(sandboxID);
        if (found == m_sandboxes.end() || found->second.owner != userID)
            return nullptr;
        expired = isIdle(found->second, m_clock.now());
        sandbox = std::move(found->second.sandbox);
        m_sandboxes.erase(found);
    }
    if (!expired)
        return sandbox;
    sandbox->end();
    return nullptr;
}

bool ComputerFunction::isIdle(const Entry& entry, Date now) const
{
    return now.secondsSince(entry.lastCall) >= static_cast<double>(m_settings.idleLimit.count());
}

void ComputerFunction::endIdle()
{
    std::vector<std::shared_ptr<Sandbox>> ending;
    {
        std::lock_guard lock(m_mutex);
        const Date now = m_clock.now();
        for (auto entry = m_sandboxes.begin(); entry != m_sandboxes.end();) {
            if (isIdle(entry->second, now)) {
                ending.push_back(std::move(entry->second.sandbox));
                entry = m_sandboxes.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    for (const auto& sandbox : ending)
        sandbox->end();
}

ServerResponse ComputerFunction::act(const std::string& verb, const std::shared_ptr<Sandbox>& sandbox,
                                     const json::Value& body)
{
    if (verb == "status")
        return ServerResponse::json(200, {{"state", sandbox->paused() ? "paused" : "running"}});
    if (verb == "pause" || verb == "resume") {
        verb == "pause" ? sandbox->pause() : sandbox->resume();
        return ServerResponse::json(200, {{"ok", true}});
    }
    if (sandbox->paused())
        return ServerResponse::error(409, "The computer is paused; resume it first.");
    if (verb == "exec") {
        const auto command = computerText(body, "command");
        if (!command)
            return ServerResponse::error(400, "An exec needs {\"command\": the shell command} as its body.");
        CapturedRun run = sandbox->exec(*command, m_settings.execTimeLimit);
        if (run.timedOut) {
            const auto limit = std::chrono::duration<double>(m_settings.execTimeLimit).count();
            std::ostringstream note;
            note << "The command ran past its time limit of " << limit << " s and was stopped.";
            run.standardError += (run.standardError.empty() || run.standardError.ends_with('\n') ? "" : "\n") +
                                 note.str();
            run.exitCode = 124;
        }
        return ServerResponse::json(
            200, {{"stdout", run.standardOutput}, {"stderr", run.standardError}, {"exitCode", run.exitCode}});
    }
    if (verb == "desktop") {
        const auto address = sandbox->desktop();
        if (!address)
            return ServerResponse::json(200, {{"ready", false}});
        return ServerResponse::json(200, {{"ready", true}, {"url", *address}});
    }
    if (verb == "screenshot")
        return ServerResponse::json(200, {{"image", base64Encode(sandbox->screenshot())}});
    const auto arguments = screenInputArguments(body);
    if (const auto* problem = std::get_if<std::string>(&arguments))
        return ServerResponse::json(200, {{"ok", false}, {"stderr", *problem}});
    return ServerResponse::json(200, screenInputAnswer(sandbox->input(std::get<std::vector<std::string>>(arguments))));
}

} // namespace tarvik::backend

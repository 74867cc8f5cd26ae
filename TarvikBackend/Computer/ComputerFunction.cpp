/*
 * Answers JSON calls that create, use and end sandboxed computers, each owned by one user.
 * handle() reads the verb; create() starts a sandbox and enters it in m_sandboxes, and the other
 * verbs look up an entry by id and owner before touching it. A background thread ends sandboxes
 * left idle too long or whose program has gone, and calls apply the same test themselves, so a
 * late sweep changes no answer. m_mutex guards the map, the counts of starts under way and the
 * programs found; sandboxes are started and ended by calls without holding it.
 */
#include "TarvikBackend/Computer/ComputerFunction.hpp"

#include "TarvikBackend/AccessToken.hpp"
#include "TarvikBackend/Computer/Sandbox.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/ControlGroup.hpp"
#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"

#include <arpa/inet.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <variant>
#include <vector>

namespace tarvik::backend {
namespace fs = std::filesystem;
namespace {

// handle() refuses other verbs before anything else happens. act() takes whatever it has no branch
// for as "input", so a verb added here needs a branch there.
constexpr const char* computerVerbs[] = {"create", "status",  "pause",      "resume", "kill",
                                         "exec",   "desktop", "screenshot", "input"};

// One answer for an unknown, an ended and another user's sandbox, so it does not reveal whether an
// id exists.
ServerResponse noSuchComputer()
{
    return ServerResponse::error(404, "There is no such computer: it was stopped, ended after a while unused, or "
                                      "was never yours.");
}

// A value of another type counts as missing, which leaves callers a single case to handle.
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
    // So 12.9 becomes 12 and -3.7 becomes -3.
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
    // The pointer moves first, so that the action that follows in the same xdotool call happens
    // there: a click at 10, 20 becomes "mousemove 10 20 click --repeat 1 1". With only one
    // coordinate given, the pointer stays where it is.
    if (x && y)
        arguments = {"mousemove", std::to_string(*x), std::to_string(*y)};
    // X numbers the buttons: 1 is the left one, 3 the right one, and 4 and 5 are the wheel turning
    // up and down.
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
        // An amount of 0 or below still scrolls one step; without an amount it is three.
        return clicks(std::to_string(std::max<std::int64_t>(amount, 1)), direction == "up" ? "4" : "5");
    }
    if (*action == "type") {
        const auto text = computerText(body, "text");
        if (!text)
            return std::string("Typing needs a \"text\".");
        // The "--" ends the options, so a text starting with a dash is typed and not read as an
        // option. The whole text is one argument, spaces included.
        arguments.insert(arguments.end(), {"type", "--delay", "12", "--", *text});
        return arguments;
    }
    if (*action == "key") {
        const auto keys = computerText(body, "keys");
        std::istringstream words(keys.value_or(""));
        // Split at white space: "ctrl+a Delete" gives two chords, pressed one after the other.
        // Missing keys read as an empty text, give no chord and are refused below.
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
    // A run that timed out is not ok, whatever its exit code.
    json::Value answer = {{"ok", run.exitCode == 0 && !run.timedOut}};
    if (!run.standardError.empty())
        answer["stderr"] = run.standardError;
    return answer;
}

// The range of host accounts computers run as when the server runs as root.
constexpr uid_t firstHostUser = 110000;
// Together with the first account this spans 110000 to 169999; the firewall rules are built from
// the same two constants, so they follow a change here.
constexpr unsigned hostUserCount = 60000;

// When the server runs as root each sandbox gets a host account of its own from a range no
// account of this machine uses, so no two sandboxes of a server share one; otherwise the server's own.
std::optional<Process::User> sandboxHostUser(unsigned sequence)
{
    // Only root can start a process under another account.
    if (::geteuid() != 0)
        return std::nullopt;
    for (unsigned attempt = 0; attempt < hostUserCount; ++attempt) {
        // The search starts at the sequence number and wraps: sequence 60001 tries 110001 first,
        // then 110002, and so on past accounts the machine already knows.
        const uid_t uid = firstHostUser + (sequence + attempt) % hostUserCount;
        if (::getpwuid(uid) == nullptr)
            return Process::User{uid, uid};
    }
    return std::nullopt;
}

// The host's name servers, which the computers' network asks on their behalf.
std::vector<std::string> hostNameServers()
{
    std::vector<std::string> servers;
    std::ifstream file("/etc/resolv.conf");
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string keyword, address;
        unsigned char parsed[16];
        // The address is pasted into the firewall rules as text, so only what parses as a plain
        // IPv4 or IPv6 address is taken; one with a zone, such as fe80::1%eth0, is left out.
        if (words >> keyword >> address && keyword == "nameserver" &&
            (::inet_pton(AF_INET, address.c_str(), parsed) == 1 || ::inet_pton(AF_INET6, address.c_str(), parsed) == 1))
            servers.push_back(address);
    }
    return servers;
}

// Rules for the host's firewall: what the computers' networks send reaches neither this machine's
// own addresses, nor private, shared, link-local (the cloud metadata address) or multicast ranges,
// except the name servers, which are asked on port 53 only. A computer's network runs as root with
// the group of the computer's account, which nothing else of this server combines.
std::string computerNetworkRules()
{
    const std::string accounts = "meta skuid 0 meta skgid " + std::to_string(firstHostUser) + "-" +
                                 std::to_string(firstHostUser + hostUserCount - 1);
    // Naming the table first creates it if need be, so that the flush cannot fail on a first
    // start; the flush then empties it, so a restart replaces the rules instead of adding to them.
    std::string rules = "table inet tarvik_computers\nflush table inet tarvik_computers\n"
                        "table inet tarvik_computers {\n chain output {\n  type filter hook output priority 0;\n";
    // These must come before the rejects, since the first matching rule decides and a name server
    // often has a private address.
    for (const std::string& server : hostNameServers()) {
        // Only an IPv6 address contains a colon, and nft needs the family named to match the
        // address.
        const char* family = server.find(':') == std::string::npos ? "ip" : "ip6";
        rules += "  " + accounts + " " + family + " daddr " + server + " th dport 53 accept\n";
    }
    // Matches by the kind of address, so the machine's public addresses are covered too, which no
    // fixed list of ranges could name.
    rules += "  " + accounts + " fib daddr type { local, broadcast, multicast, anycast } reject\n";
    rules += "  " + accounts +
             " ip daddr { 0.0.0.0/8, 10.0.0.0/8, 100.64.0.0/10, 127.0.0.0/8, 169.254.0.0/16, 172.16.0.0/12, "
             "192.0.0.0/24, 192.168.0.0/16, 198.18.0.0/15, 224.0.0.0/3 } reject\n";
    // The ranges ::ffff:0:0/96 and 64:ff9b::/96 carry IPv4 addresses inside IPv6 ones, and would
    // otherwise lead past the IPv4 list above.
    rules += "  " + accounts +
             " ip6 daddr { ::/127, ::ffff:0:0/96, 64:ff9b::/96, fc00::/7, fe80::/10, ff00::/8 } reject\n";
    rules += " }\n}\n";
    return rules;
}

} // namespace

// The host account sequence starts from the process id, so that servers running side by side tend
// to begin at different accounts: pid 1000 gives 64000, and the first sandbox, at 64001, tries
// account 114001.
ComputerFunction::ComputerFunction(ComputerSettings settings, const Clock& clock, const fs::path& dataFolder)
    : m_settings(settings),
      m_clock(clock),
      m_nextHostUser(static_cast<unsigned>(::getpid()) * 64),
      // Named after the data folder, so that a later start of the same server finds them again.
      m_groupFamily("tarvik-computers-" + sha256Hex(fs::weakly_canonical(dataFolder).string()).substr(0, 16)),
      m_runtimeFolder(fs::path("/tmp") / m_groupFamily),
      m_wakeSweeper(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_sweeper([this](std::stop_token stop) { sweep(stop); })
{
    // A server killed outright leaves its computers behind: paused ones would never end.
    removeLeftovers();
}

ComputerFunction::~ComputerFunction()
{
    // The order matters: the stop is requested before the wake so that the woken thread sees it,
    // and the thread is joined before the map it walks is cleared. Leftovers go last, when no
    // sandbox is held here any more.
    m_sweeper.request_stop();
    wakeSweeper();
    m_sweeper.join();
    m_sandboxes.clear();
    removeLeftovers();
}

void ComputerFunction::sweep(const std::stop_token& stop)
{
    constexpr std::chrono::minutes sweepEvery{1};
    auto nextSweep = std::chrono::steady_clock::now() + sweepEvery;
    while (!stop.stop_requested()) {
        // A computer whose program ended still has its first process and window manager: they
        // end with it at once, not at the next call or sweep.
        std::vector<UniqueFd> programs;
        {
            // The handles are owned by this list, so polling them needs no lock and stays valid
            // when a call removes a sandbox meanwhile. A sandbox without a handle is passed over.
            std::lock_guard lock(m_mutex);
            for (const auto& [id, entry] : m_sandboxes) {
                if (UniqueFd handle = entry.sandbox->programHandle())
                    programs.push_back(std::move(handle));
            }
        }
        // The wake descriptor comes first; the check for ended programs below starts after it.
        std::vector<pollfd> watched{{m_wakeSweeper.get(), POLLIN, 0}};
        for (const UniqueFd& program : programs)
            watched.push_back({program.get(), POLLIN, 0});
        // Rounded up: cut down, the last fraction of a millisecond would become a wait of 0 and
        // the loop would spin until the sweep is due.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextSweep - std::chrono::steady_clock::now());
        ::poll(watched.data(), watched.size(), static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
        if (stop.stop_requested())
            return;
        std::uint64_t wakes = 0;
        // Resets the counter, or every later poll would return at once. The descriptor is
        // non-blocking, so this does not hang when something else ended the wait.
        [[maybe_unused]] const auto drained = ::read(m_wakeSweeper.get(), &wakes, sizeof wakes);
        const bool programEnded = std::any_of(watched.begin() + 1, watched.end(),
                                              [](const pollfd& entry) { return entry.revents != 0; });
        if (std::chrono::steady_clock::now() >= nextSweep) {
            // Counted from now and not from the planned time, so a delayed thread does not sweep
            // several times in a row.
            nextSweep = std::chrono::steady_clock::now() + sweepEvery;
            endIdle();
        } else if (programEnded) {
            // A mere wake does neither sweep: it only takes the loop round again, to build the
            // list with the new sandbox in it.
            endIdle();
        }
    }
}

void ComputerFunction::wakeSweeper() const
{
    // Adds to the eventfd's counter, so several wakes before the next read merge into one.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeSweeper.get(), &one, sizeof one);
}

void ComputerFunction::removeLeftovers() const
{
    if (::geteuid() == 0)
        ControlGroup::removeFamily(m_groupFamily);
    Sandbox::removeLeftovers(m_runtimeFolder);
}

// Ownership is judged by `userID` as given, so the caller must have established who the user is. A
// ComputerProblem becomes the answer with its own status; other exceptions from the verbs pass on
// to the caller.
ServerResponse ComputerFunction::handle(const ServerRequest& request, const std::string& userID)
{
    json::Value call;
    try {
        call = json::parse(request.body);
    } catch (const std::exception&) {
        return ServerResponse::error(400, "The body is not valid JSON.");
    }
    // Valid JSON that is no object, such as a list, is answered like a missing verb.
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
            // The entry leaves the map before the sandbox is ended, so a second kill or another
            // call meanwhile finds nothing.
            if (auto sandbox = remove(*sandboxID, userID)) {
                sandbox->end();
                return ServerResponse::json(200, {{"ok", true}});
            }
            return noSuchComputer();
        }
        // The shared pointer keeps the sandbox object alive during act(), even if its entry is
        // removed by another thread.
        const auto sandbox = reach(*sandboxID, userID);
        if (!sandbox)
            return noSuchComputer();
        // A missing body or one of another type becomes an empty object, so each verb reports the
        // key it lacks.
        const json::Value body = call.contains("body") && call["body"].is_object() ? call["body"]
                                                                                   : json::Value::object();
        return act(*verb, sandbox, body);
    } catch (const ComputerProblem& problem) {
        return ServerResponse::error(problem.status, problem.what());
    }
}

// Does its checks on first use and keeps the result. The lock is held throughout, so simultaneous
// first calls do not check twice. A ComputerProblem or Process::Error is kept as well and repeated
// to later callers for as long as this object lives. The reference stays valid because m_programs
// is not replaced once set.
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
        Process::Options probe;
        // The smallest sandbox that needs a user namespace: the host's files read-only, running a
        // program that does nothing.
        probe.arguments = {programs->bubblewrap, "--unshare-user", "--ro-bind", "/", "/", "/bin/true"};
        probe.environment = {{"PATH", "/usr/bin:/bin"}};
        // Probed under an account such as sandboxes get, since the kernel may allow root what it
        // refuses to others.
        probe.user = sandboxHostUser(0);
        probe.separateErrorOutput = true;
        probe.timeout = std::chrono::seconds(10);
        const Process::Result probed = Process::run(probe);
        if (probed.exitCode != 0 || probed.signal != 0)
            throw ComputerProblem(503, "The cloud computer cannot run on this server: user namespaces are not "
                                       "available (" +
                                           probed.errorOutput.substr(0, probed.errorOutput.find('\n')) + ").");
        // The rules match traffic of user 0 with a sandbox account's group, a combination that
        // arises only when the server runs as root.
        if (::geteuid() == 0)
            installNetworkRules();
        // Beside the displays' sockets, on the same file system, so that a sandbox's folder can
        // hold a link to its display's socket.
        fs::create_directory(m_runtimeFolder);
        // Each sandbox's own folder inside belongs to its account; only passing through is allowed.
        fs::permissions(m_runtimeFolder, fs::perms(0711));
        // Set last, so that a filled m_programs also means the network rules and the runtime
        // folder are in place.
        m_programs = std::move(programs);
        return *m_programs;
    } catch (const ComputerProblem& problem) {
        m_unavailable = problem.what();
        throw;
    } catch (const Process::Error& error) {
        m_unavailable = std::string("The cloud computer cannot run on this server: ") + error.what();
        throw ComputerProblem(503, *m_unavailable);
    }
}

// Any failure throws, and programs() then refuses every start: as root, no computer runs without
// these rules.
void ComputerFunction::installNetworkRules()
{
    const auto nft = Process::locate("nft", "/usr/sbin:/usr/bin:/sbin:/bin", "/");
    if (!nft)
        throw ComputerProblem(503, "The cloud computer needs nft on this server (Debian package nftables) to keep "
                                   "its network off this machine and private networks.");
    Process::Options options;
    options.arguments = {nft->string(), "-f", "-"};
    options.environment = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}};
    // Passed on standard input, which "-f -" reads, so no rules file is written.
    options.input = computerNetworkRules();
    options.timeout = std::chrono::seconds(10);
    const Process::Result result = Process::run(options);
    if (result.exitCode != 0 || result.signal != 0)
        throw ComputerProblem(503, "The cloud computer's network rules could not be set: " +
                                       result.output.substr(0, result.output.find('\n')));
}

// Works in three steps: reserve a place under the lock, start the sandbox without it so that other
// calls go on, then take the lock again to enter the sandbox or give the place back.
ServerResponse ComputerFunction::create(const std::string& userID)
{
    const SandboxPrograms& sandboxPrograms = programs();
    // Sandboxes past their idle limit are over even if the sweeper has not come by yet: they must
    // not count against the limits below.
    endIdle();
    std::string sandboxID;
    SandboxLayout layout{.screenWidth = m_settings.screenWidth,
                         .screenHeight = m_settings.screenHeight,
                         .groupFamily = m_groupFamily,
                         .bounds = m_settings.bounds};
    {
        std::lock_guard lock(m_mutex);
        // Starts under way count like running computers, or simultaneous calls could all pass the
        // check. With a limit of 2, one running and one starting make 2, and a third is refused.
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
        // Advanced under the lock, so that two starts at once search from different accounts.
        layout.user = sandboxHostUser(++m_nextHostUser);
        sandboxID = "sbx-" + randomText(20, "abcdefghijklmnopqrstuvwxyz0123456789");
    }
    std::shared_ptr<Sandbox> sandbox;
    // A failure is kept and not thrown on at once, so that the reserved place is given back below
    // on success and failure alike.
    std::optional<ComputerProblem> failure;
    try {
        sandbox = std::make_shared<Sandbox>(sandboxPrograms, layout, m_runtimeFolder / sandboxID);
    } catch (const ComputerProblem& problem) {
        failure = problem;
    } catch (const std::exception& error) {
        failure = ComputerProblem(503, std::string("The cloud computer could not be started: ") + error.what());
    }
    std::lock_guard lock(m_mutex);
    // Dropped at zero, so that finished starts leave no entry behind.
    if (--m_starting[userID] == 0)
        m_starting.erase(userID);
    --m_startingTotal;
    if (failure)
        throw *failure;
    // The idle time runs from here, so a slow start does not use it up.
    m_sandboxes[sandboxID] = {sandbox, userID, m_clock.now()};
    // The sweeper's present wait does not include the new program; without the wake, its early end
    // would go unnoticed until the next sweep.
    wakeSweeper();
    return ServerResponse::json(200, {{"sandboxID", sandboxID}});
}

// Returns null for an unknown id, another user's sandbox and one that is over, and callers answer
// all three alike.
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
        if (!isOver(found->second, now)) {
            found->second.lastCall = now;
            return found->second.sandbox;
        }
        // Taken out under the lock but ended after it, so that other calls need not wait for the
        // ending.
        expired = std::move(found->second.sandbox);
        m_sandboxes.erase(found);
    }
    expired->end();
    return nullptr;
}

// Hands over a sandbox still in use, which the caller must end. One already over is ended here and
// reported as null, so a late kill gets the same answer as after a sweep.
std::shared_ptr<Sandbox> ComputerFunction::remove(const std::string& sandboxID, const std::string& userID)
{
    std::shared_ptr<Sandbox> sandbox;
    bool expired = false;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_sandboxes.find(sandboxID);
        if (found == m_sandboxes.end() || found->second.owner != userID)
            return nullptr;
        expired = isOver(found->second, m_clock.now());
        sandbox = std::move(found->second.sandbox);
        m_sandboxes.erase(found);
    }
    if (!expired)
        return sandbox;
    sandbox->end();
    return nullptr;
}

// Reads an entry of the map, so m_mutex must be held. The limit itself counts as over: with 600
// seconds, 599.9 is still in use and 600 is not. A sandbox that is gone is over however recent its
// last call.
bool ComputerFunction::isOver(const Entry& entry, Date now) const
{
    return now.secondsSince(entry.lastCall) >= static_cast<double>(m_settings.idleLimit.count()) ||
           entry.sandbox->gone();
}

// Takes m_mutex itself, so it is called without it. Entries are collected and erased under the
// lock and ended afterwards; both the sweeper and create() rely on it.
void ComputerFunction::endIdle()
{
    std::vector<std::shared_ptr<Sandbox>> ending;
    {
        std::lock_guard lock(m_mutex);
        const Date now = m_clock.now();
        for (auto entry = m_sandboxes.begin(); entry != m_sandboxes.end();) {
            if (isOver(entry->second, now)) {
                ending.push_back(std::move(entry->second.sandbox));
                // erase returns the next entry; the erased iterator may not be advanced.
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
    // Handled before the check for a paused computer, as is status: otherwise a paused one could
    // not be resumed.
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
            // Seconds as a double keep the fraction, so a limit of 1500 ms is told as 1.5 s.
            const auto limit = std::chrono::duration<double>(m_settings.execTimeLimit).count();
            std::ostringstream note;
            note << "The command ran past its time limit of " << limit << " s and was stopped.";
            // The note gets a line of its own: after "abc" a line break is put in, after "abc\n"
            // or no output none is needed.
            run.standardError += (run.standardError.empty() || run.standardError.ends_with('\n') ? "" : "\n") +
                                 note.str();
            // Replaces what the run itself reported, so every command stopped by the limit ends
            // with the same code.
            run.exitCode = 124;
        }
        return ServerResponse::json(
            200, {{"stdout", run.standardOutput}, {"stderr", run.standardError}, {"exitCode", run.exitCode}});
    }
    if (verb == "desktop") {
        const auto address = sandbox->desktop();
        // A desktop that is not ready yet is no error, so the caller can simply ask again.
        if (!address)
            return ServerResponse::json(200, {{"ready", false}});
        return ServerResponse::json(200, {{"ready", true}, {"url", *address}});
    }
    // JSON text cannot carry raw image bytes, hence the Base64.
    if (verb == "screenshot")
        return ServerResponse::json(200, {{"image", base64Encode(sandbox->screenshot())}});
    const auto arguments = screenInputArguments(body);
    // A wrong input is answered with 200 and the same "ok" and "stderr" as a failed xdotool run,
    // so the caller has one form to read.
    if (const auto* problem = std::get_if<std::string>(&arguments))
        return ServerResponse::json(200, {{"ok", false}, {"stderr", *problem}});
    return ServerResponse::json(200, screenInputAnswer(sandbox->input(std::get<std::vector<std::string>>(arguments))));
}

} // namespace tarvik::backend

#include "BackendSupport/BackendFixture.hpp"

#include "RawConnection.hpp"
#include "TarvikPlatform/Base64.hpp"

#include "Support/TempFolder.hpp"
#include "TarvikBackend/Computer/ComputerFunction.hpp"
#include "TarvikPlatform/Process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <sstream>

namespace tarvik::testing {

struct ComputerAnswer {
    int status = 0;
    json::Value body;
};

// Small screens and tight bounds, so that each bound is quickly reached; a time limit that real work
// keeps on a busy machine (the limit itself is tested with a command that only waits).
backend::ComputerSettings testSettings()
{
    backend::ComputerSettings settings;
    settings.execTimeLimit = std::chrono::seconds(60);
    settings.screenWidth = 640;
    settings.screenHeight = 480;
    settings.bounds = {.processes = 64, .memoryBytes = 256 << 20, .tmpBytes = 8 << 20, .homeBytes = 8 << 20};
    return settings;
}

// A real server with real sandboxes. Every sandbox costs a display and a namespace set, so each
// test starts only the few it needs; a machine that cannot make them skips with the reason.
// A process a computer's shell started in the background: its number there and the computer's pid
// namespace, as "pid:[…]".
struct BackgroundProcess {
    int inner = 0;
    std::string pidNamespace;
};

class ComputerTest : public BackendFixture {
protected:
    void SetUp() override
    {
        start([](backend::BackendOptions& options) { options.computer = testSettings(); });
        alice = signIn("alice@example.org").access;
    }

    ComputerAnswer computer(const std::string& bearer, const std::string& verb,
                            const std::optional<std::string>& sandbox = std::nullopt,
                            const std::optional<json::Value>& body = std::nullopt)
    {
        json::Value request = {{"verb", verb}};
        if (sandbox)
            request["sandbox"] = *sandbox;
        if (body)
            request["body"] = *body;
        const http::Response answer = post("/functions/v1/computer", request, bearer);
        json::Value decoded = json::Value::object();
        try {
            decoded = json::parse(answer.body);
        } catch (const std::exception&) {
            ADD_FAILURE() << "not JSON: " << answer.body;
        }
        return {answer.status, decoded};
    }

    // A new sandbox's id, or the reason this machine cannot make one.
    std::string create(const std::string& bearer)
    {
        const ComputerAnswer answer = computer(bearer, "create");
        if (answer.status == 503)
            unavailable = answer.body.value("message", "");
        EXPECT_TRUE(answer.status == 200 || answer.status == 503) << answer.body.dump();
        return answer.body.value("sandboxID", "");
    }

    json::Value exec(const std::string& bearer, const std::string& sandbox, const std::string& command)
    {
        const ComputerAnswer answer = computer(bearer, "exec", sandbox, json::Value{{"command", command}});
        EXPECT_EQ(answer.status, 200) << command << ": " << answer.body.dump();
        return answer.body;
    }

    // Starts `command` in the background. The shell that starts it says the number its process
    // has in the computer and the computer's pid namespace, which name it from the moment it
    // exists, whether or not it has begun its program yet.
    BackgroundProcess startInBackground(const std::string& sandbox, const std::string& command)
    {
        std::istringstream said(
            exec(alice, sandbox, command + " >/dev/null 2>&1 & echo $! $(readlink /proc/self/ns/pid)")
                .value("stdout", ""));
        BackgroundProcess started;
        said >> started.inner >> started.pidNamespace;
        return started;
    }

    // The viewer's address once it answers: it is an external program coming up.
    std::string desktopAddress(const std::string& bearer, const std::string& sandbox)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const ComputerAnswer desktop = computer(bearer, "desktop", sandbox);
            EXPECT_EQ(desktop.status, 200) << desktop.body.dump();
            if (desktop.status != 200 || desktop.body.value("ready", false))
                return desktop.body.value("url", "");
        }
        return "";
    }

    std::string alice;
    std::string unavailable;
};

namespace {

// Whether the process at `process` (a folder of /proc) is numbered `inner` in its pid namespace.
bool computerProcessNumbered(const std::filesystem::path& process, int inner)
{
    std::ifstream status(process / "status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("NSpid:") && line.ends_with("\t" + std::to_string(inner)))
            return true;
    }
    return false;
}

// The host's id of a process a computer started in the background, or -1.
pid_t computerProcessOf(const BackgroundProcess& started)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const auto pidNamespace = std::filesystem::read_symlink(entry.path() / "ns" / "pid", error);
        if (!error && pidNamespace == started.pidNamespace && computerProcessNumbered(entry.path(), started.inner))
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// Shared memory segments nobody holds whose maker, one of `makers`, has ended: memory no one can
// free again short of removing it by hand, and a machine-wide table that, once full, keeps new
// viewers from starting.
std::set<int> computerLeakedSharedMemory(const std::set<pid_t>& makers)
{
    std::set<int> leaked;
    std::ifstream table("/proc/sysvipc/shm");
    std::string header;
    std::getline(table, header);
    long long key = 0;
    int id = 0;
    int permissions = 0;
    unsigned long long size = 0;
    pid_t maker = 0;
    pid_t lastUser = 0;
    int attached = 0;
    std::string rest;
    while (table >> key >> id >> permissions >> size >> maker >> lastUser >> attached && std::getline(table, rest)) {
        if (attached == 0 && makers.contains(maker) && ::kill(maker, 0) != 0 && errno == ESRCH)
            leaked.insert(id);
    }
    return leaked;
}

char computerProcessState(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), {}};
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '\0' : stat[close + 2];
}

// The host's id of the first process in the pid namespace `pid` is in that `matches`, or -1.
pid_t computerProcessInNamespace(pid_t pid, const std::function<bool(const std::filesystem::path&)>& matches)
{
    std::error_code error;
    const auto pidNamespace = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/pid", error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        if (std::filesystem::read_symlink(entry.path() / "ns" / "pid", error) != pidNamespace || error)
            continue;
        if (matches(entry.path()))
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// The host's id of the process numbered `inner` in the pid namespace `pid` is in.
pid_t computerProcessBeside(pid_t pid, int inner)
{
    return computerProcessInNamespace(
        pid, [&](const std::filesystem::path& process) { return computerProcessNumbered(process, inner); });
}

// The host's id of a process named `name` in the pid namespace `pid` is in, or -1.
pid_t computerProcessNamed(pid_t pid, const std::string& name)
{
    return computerProcessInNamespace(pid, [&](const std::filesystem::path& process) {
        std::ifstream comm(process / "comm");
        std::string line;
        return std::getline(comm, line) && line == name;
    });
}

// The processes in control groups named `name`.
std::set<pid_t> computerGroupMembers(const std::string& name)
{
    std::set<pid_t> members;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream groups(entry.path() / "cgroup");
        const std::string text{std::istreambuf_iterator<char>(groups), {}};
        const std::string number = entry.path().filename();
        if (text.find("/" + name + "\n") != std::string::npos &&
            number.find_first_not_of("0123456789") == std::string::npos)
            members.insert(std::stoi(number));
    }
    return members;
}

// A non-loopback IPv4 address of this machine, if it has one.
std::optional<std::string> computerHostAddress()
{
    ifaddrs* addresses = nullptr;
    if (::getifaddrs(&addresses) != 0)
        return std::nullopt;
    std::optional<std::string> found;
    for (const ifaddrs* entry = addresses; entry && !found; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN];
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            found = text;
    }
    ::freeifaddrs(addresses);
    return found;
}

// Whether the process is held where it stands: stopped by a signal, or in a frozen control group.
bool computerProcessHeld(pid_t pid)
{
    if (computerProcessState(pid) == 'T')
        return true;
    std::ifstream groups("/proc/" + std::to_string(pid) + "/cgroup");
    std::string group;
    for (std::string line; std::getline(groups, line);) {
        if (line.starts_with("0::"))
            group = line.substr(3);
    }
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        fields >> id >> parent >> device >> root >> mountPoint;
        if (line.find(" - cgroup2 ") == std::string::npos || group.empty())
            continue;
        std::ifstream events(mountPoint + group + "/cgroup.events");
        const std::string text{std::istreambuf_iterator<char>(events), {}};
        return text.find("frozen 1") != std::string::npos;
    }
    return false;
}

} // namespace

TEST_F(ComputerTest, RefusesMalformedCallsAndOtherPeoplesSandboxes)
{
    EXPECT_EQ(post("/functions/v1/computer", {{"verb", "status"}, {"sandbox", "sbx-any"}}).status, 401);
    const struct {
        json::Value request;
        int status;
    } cases[] = {
        {{{"verb", "reboot"}}, 400},
        {{{"verb", 7}}, 400},
        {json::Value::array(), 400},
        {{{"verb", "exec"}, {"body", {{"command", "true"}}}}, 400},
        {{{"verb", "status"}, {"sandbox", "sbx-never-made"}}, 404},
        {{{"verb", "kill"}, {"sandbox", "sbx-never-made"}}, 404},
    };
    for (const auto& [request, status] : cases) {
        const auto answer = post("/functions/v1/computer", request, alice);
        EXPECT_EQ(answer.status, status) << request.dump();
        EXPECT_TRUE(json::parse(answer.body).contains("message")) << answer.body;
    }
    EXPECT_EQ(call("POST", "/functions/v1/computer", "{\"verb\":", alice).status, 400);
}

TEST_F(ComputerTest, RunsCommandsInAConfinedShellWithATimeLimit)
{
    const std::string sandbox = create(alice);
    if (sandbox.empty())
        GTEST_SKIP() << unavailable;

    const struct {
        const char* command;
        const char* standardOutput;
        const char* standardError;
        int exitCode;
    } cases[] = {
        {"echo hello", "hello\n", "", 0},
        {"echo out; echo oops >&2; exit 3", "out\n", "oops\n", 3},
        {"echo kept > notes.txt && pwd", "/home/user\n", "", 0},
        {"cat notes.txt", "kept\n", "", 0},
        {"id -u; grep -E '^(Cap(Prm|Eff|Amb)|Seccomp|NoNewPrivs):' /proc/self/status | tr -d '\\t'",
         "1000\nCapPrm:0000000000000000\n"
         "CapEff:0000000000000000\n"
         "CapAmb:0000000000000000\nNoNewPrivs:1\nSeccomp:2\n",
         "", 0},
        // The filter holds for what the sandbox started too, and for a program that tries to make
        // namespaces of its own.
        {"grep Seccomp: /proc/1/status | tr -d '\\t'; unshare -U true 2>/dev/null || echo refused",
         "Seccomp:2\nrefused\n", "", 0},
        // Only the variables it was given, none of the server's.
        {"env | cut -d= -f1 | sort | tr '\\n' ' '",
         "DISPLAY HOME LANG LOGNAME PATH PWD SHELL SHLVL TERM USER XAUTHORITY _ ", "", 0},
        // /tmp and the home folder are bounded, and so is the number of processes.
        {"head -c 16777216 /dev/zero > /tmp/big 2>/dev/null || echo full", "full\n", "", 0},
        {"head -c 16777216 /dev/zero > big 2>/dev/null || echo full; rm -f big", "full\n", "", 0},
        {"python3 -c \"import os, signal\n"
         "children = []\n"
         "try:\n"
         "    for attempt in range(100):\n"
         "        child = os.fork()\n"
         "        if child == 0:\n"
         "            signal.pause()\n"
         "        children.append(child)\n"
         "except OSError:\n"
         "    pass\n"
         "for child in children:\n"
         "    os.kill(child, signal.SIGKILL)\n"
         "print('bounded' if len(children) < 64 else len(children))\"",
         "bounded\n", "", 0},
    };
    for (const auto& example : cases) {
        const json::Value run = exec(alice, sandbox, example.command);
        EXPECT_EQ(run.value("stdout", "?"), example.standardOutput) << example.command;
        EXPECT_EQ(run.value("stderr", "?"), example.standardError) << example.command;
        EXPECT_EQ(run.value("exitCode", -1), example.exitCode) << example.command;
    }

    // Memory past the bound ends the program that asks for it.
    EXPECT_NE(exec(alice, sandbox, "python3 -c 'b = bytearray(512 << 20); print(len(b))'").value("exitCode", 0), 0);

    // Nothing of the host's private places shows inside: neither a home folder nor this server's data.
    for (const std::filesystem::path& hostPath :
         {std::filesystem::path(std::getenv("HOME") ? std::getenv("HOME") : "/root"), home.path(),
          home / "backend" / "backend.sqlite3", std::filesystem::path("/root")}) {
        const json::Value run = exec(alice, sandbox, "test -e '" + hostPath.string() + "' && echo seen || echo hidden");
        EXPECT_EQ(run.value("stdout", ""), "hidden\n") << hostPath;
    }
}

TEST_F(ComputerTest, ShowsItsScreenTakesInputAndOffersAViewerWithAToken)
{
    const std::string sandbox = create(alice);
    if (sandbox.empty())
        GTEST_SKIP() << unavailable;

    const ComputerAnswer screenshot = computer(alice, "screenshot", sandbox);
    ASSERT_EQ(screenshot.status, 200) << screenshot.body.dump();
    const auto png = base64Decode(screenshot.body.value("image", ""));
    ASSERT_TRUE(png && png->size() > 24);
    EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
    const auto bigEndian = [&](std::size_t at) {
        return (*png)[at] << 24 | (*png)[at + 1] << 16 | (*png)[at + 2] << 8 | (*png)[at + 3];
    };
    EXPECT_EQ(bigEndian(16), 640);
    EXPECT_EQ(bigEndian(20), 480);

    // A terminal that writes what is typed into it to a file: typed text that arrives there went
    // through the display's keyboard into the focused window.
    // It writes into a pipe, which the read below waits on.
    exec(alice, sandbox, "mkfifo typed && (xterm -geometry 40x5+0+0 -e sh -c 'cat > typed' >/dev/null 2>&1 &)");
    ASSERT_NE(exec(alice, sandbox, "xdotool search --sync --onlyvisible --class xterm").value("stdout", ""), "");
    const struct {
        json::Value body;
        bool ok;
    } actions[] = {
        {{{"action", "click"}, {"x", 60.7}, {"y", 30}}, true},
        {{{"action", "type"}, {"text", "hello tarvik"}}, true},
        {{{"action", "key"}, {"keys", "Return"}}, true},
        {{{"action", "scroll"}, {"direction", "down"}, {"amount", 2}}, true},
        {{{"action", "fly"}}, false},
        {{{"action", "type"}}, false},
    };
    for (const auto& [body, ok] : actions) {
        const ComputerAnswer answer = computer(alice, "input", sandbox, body);
        EXPECT_EQ(answer.status, 200) << body.dump();
        EXPECT_EQ(answer.body.value("ok", !ok), ok) << body.dump() << answer.body.dump();
        if (!ok) {
            EXPECT_FALSE(answer.body.value("stderr", "").empty());
        }
    }
    EXPECT_EQ(exec(alice, sandbox, "xdotool getmouselocation --shell | head -2").value("stdout", ""), "X=60\nY=30\n");
    EXPECT_EQ(exec(alice, sandbox, "head -n 1 typed").value("stdout", ""), "hello tarvik\n");

    const std::string address = desktopAddress(alice, sandbox);
    const auto tokenAt = address.find("token%3D");
    ASSERT_NE(tokenAt, std::string::npos) << address;
    const int port = std::stoi(address.substr(std::string("http://127.0.0.1:").size()));
    EXPECT_EQ(client.send({.url = address}).status, 200);
    const auto handshake = [&](const std::string& token) {
        RawConnection connection(port);
        connection.send("GET /websockify?token=" + token +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                        "Sec-WebSocket-Protocol: binary\r\n\r\n");
        return connection.readSome(std::chrono::seconds(10));
    };
    EXPECT_TRUE(handshake(address.substr(tokenAt + 8)).starts_with("HTTP/1.1 101"));
    EXPECT_FALSE(handshake("not-the-token").starts_with("HTTP/1.1 101"));

    // Ending the computer ends its viewer without leaving shared memory behind.
    const std::set<pid_t> viewerSide = computerGroupMembers(sandbox);
    EXPECT_EQ(computer(alice, "kill", sandbox).status, 200);
    EXPECT_EQ(computerLeakedSharedMemory(viewerSide).size(), 0u);
}

TEST_F(ComputerTest, StopsACommandThatRunsPastItsTimeLimit)
{
    // The command only waits, so a busy machine cannot make it miss a limit this wide.
    server.reset();
    start([](backend::BackendOptions& options) {
        options.computer = testSettings();
        options.computer.execTimeLimit = std::chrono::seconds(10);
    });
    alice = signIn("alice@example.org").access;
    const std::string sandbox = create(alice);
    if (sandbox.empty())
        GTEST_SKIP() << unavailable;
    const json::Value run = exec(alice, sandbox, "echo started; exec sleep 600");
    EXPECT_EQ(run.value("stdout", "?"), "started\n");
    EXPECT_EQ(run.value("stderr", "?"), "The command ran past its time limit of 10 s and was stopped.");
    EXPECT_EQ(run.value("exitCode", -1), 124);
}

TEST_F(ComputerTest, SandboxesBelongToTheirOwnerAndCannotReachEachOtherOrTheServer)
{
    const std::string bob = signIn("bob@example.org").access;
    const std::string ours = create(alice);
    if (ours.empty())
        GTEST_SKIP() << unavailable;
    const std::string theirs = create(bob);
    ASSERT_FALSE(theirs.empty()) << unavailable;

    for (const char* verb : {"status", "pause", "resume", "exec", "desktop", "screenshot", "input", "kill"})
        EXPECT_EQ(computer(bob, verb, ours, json::Value{{"command", "true"}, {"action", "click"}}).status, 404) << verb;

    const std::string address = desktopAddress(alice, ours);
    ASSERT_FALSE(address.empty());
    const std::string viewerPort = std::to_string(std::stoi(address.substr(17)));
    const std::string serverPort = std::to_string(server->port());
    // A listener on this machine's own outside address: the computers' network must not reach it.
    const auto hostAddress = computerHostAddress();
    const UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    socklen_t length = sizeof bound;
    if (hostAddress) {
        ::inet_pton(AF_INET, hostAddress->c_str(), &bound.sin_addr);
        ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
        ASSERT_EQ(::listen(listener.get(), 4), 0);
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&bound), &length);
    }
    const std::string listenerPort = std::to_string(ntohs(bound.sin_port));
    // From inside bob's sandbox: only its own display socket, none of the host's processes, no
    // display of the host's through the abstract namespace, and neither alice's viewer nor this
    // server on any loopback.
    const json::Value run = exec(
        bob, theirs,
        "ls -A /tmp/.X11-unix; ps -e -o comm= | grep -c -E 'Xvfb|x11vnc|websockify|TarvikBackend'; "
        "/usr/bin/python3 -c \"\n"
        "import socket\n"
        "reached = []\n"
        "for number in range(1000):\n"
        "    probe = socket.socket(socket.AF_UNIX)\n"
        "    try:\n"
        "        probe.connect('\\0/tmp/.X11-unix/X%d' % number); reached.append(number)\n"
        "    except OSError:\n"
        "        pass\n"
        "print('displays', reached)\n"
        "targets = [(host, port) for host in ('10.0.2.2', '127.0.0.1') for port in (" +
            viewerPort + ", " + serverPort + ")]\n" +
            (hostAddress ? "targets.append(('" + *hostAddress + "', " + listenerPort + "))\n" : "") +
            "for host, port in targets:\n"
            "    try:\n"
            "        socket.create_connection((host, port), timeout=0.3); print('reached', host, port)\n"
            "    except OSError:\n"
            "        pass\n"
            "\"");
    EXPECT_EQ(run.value("stdout", ""), "X0\n0\ndisplays []\n") << run.value("stderr", "");
    if (hostAddress) {
        EXPECT_LT(::accept(listener.get(), nullptr, nullptr), 0) << "the outside address was reached";
    }
}

TEST_F(ComputerTest, HostSideHelpersReadNothingTheComputerWrites)
{
    const std::string sandbox = create(alice);
    if (sandbox.empty())
        GTEST_SKIP() << unavailable;
    // Python's user site and the viewer's settings file, in the computer's home: each would run a
    // command of the computer's choosing on the host as soon as the viewer starts or is reached.
    const json::Value planted = exec(
        alice, sandbox,
        "site=$(python3 -c 'import site; print(site.getusersitepackages())') && mkdir -p \"$site\" && "
        "echo 'import os; os.system(\"id > $HOME/proof-python\")' > \"$site/x.pth\" && "
        "echo 'accept touch $HOME/proof-viewer' > ~/.x11vncrc && echo planted");
    ASSERT_EQ(planted.value("stdout", ""), "planted\n") << planted.dump();

    const std::string address = desktopAddress(alice, sandbox);
    const auto tokenAt = address.find("token%3D");
    ASSERT_NE(tokenAt, std::string::npos) << address;
    RawConnection connection(std::stoi(address.substr(std::string("http://127.0.0.1:").size())));
    connection.send("GET /websockify?token=" + address.substr(tokenAt + 8) +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                    "Sec-WebSocket-Protocol: binary\r\n\r\n");
    std::string received = connection.readSome(std::chrono::seconds(10));
    // The viewer's greeting comes once it has taken the connection.
    for (int read = 0; read < 10 && received.find("RFB") == std::string::npos; ++read)
        received += connection.readSome(std::chrono::seconds(10));
    ASSERT_NE(received.find("RFB"), std::string::npos) << received;

    EXPECT_EQ(exec(alice, sandbox, "ls -a ~ /tmp | grep proof").value("stdout", "?"), "");
}

TEST_F(ComputerTest, AComputerWhoseFirstProcessEndedIsGoneAndItsIdReachesNoOneElse)
{
    // The computer's first process outlives its parent when its program ends; this process stands
    // in for the machine's init, which collects such orphans and so frees their ids.
    struct Adopting {
        Adopting() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
        ~Adopting() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } adopting;
    const std::string first = create(alice);
    if (first.empty())
        GTEST_SKIP() << unavailable;
    const std::string second = create(alice);
    ASSERT_FALSE(second.empty()) << unavailable;

    const BackgroundProcess started = startInBackground(first, "(exec -a computer-first-marker sleep 1000)");
    const pid_t marker = computerProcessOf(started);
    ASSERT_GT(marker, 0);
    const pid_t init = computerProcessBeside(marker, 1);
    ASSERT_GT(init, 0);
    const UniqueFd initHandle(static_cast<int>(::syscall(SYS_pidfd_open, init, 0)));
    ASSERT_TRUE(initHandle);
    const UniqueFd programHandle(static_cast<int>(::syscall(SYS_pidfd_open, computerProcessBeside(marker, 2), 0)));
    ASSERT_TRUE(programHandle);
    const UniqueFd windowManagerHandle(
        static_cast<int>(::syscall(SYS_pidfd_open, computerProcessNamed(marker, "openbox"), 0)));
    ASSERT_TRUE(windowManagerHandle);

    // The computer's own user ends the process everything else hangs on (and the marker, which
    // would keep the namespace's first process waiting).
    computer(alice, "exec", first, json::Value{{"command", "kill -KILL 2 " + std::to_string(started.inner)}});
    pollfd programEnded{programHandle.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&programEnded, 1, 10'000), 1);
    // What was left of it ends with its program, before any call comes.
    for (const UniqueFd* left : {&initHandle, &windowManagerHandle}) {
        pollfd ended{left->get(), POLLIN, 0};
        ASSERT_EQ(::poll(&ended, 1, 20'000), 1);
    }
    EXPECT_EQ(computer(alice, "status", first).status, 404);
    siginfo_t collected{};
    ::waitid(P_PIDFD, static_cast<id_t>(initHandle.get()), &collected, WEXITED);

    // Someone else's process takes the freed id.
    std::optional<Process::Child> bystander;
    for (int attempt = 0; attempt < 100 && !(bystander && bystander->pid() == init); ++attempt) {
        std::ofstream("/proc/sys/kernel/ns_last_pid") << init - 1;
        Process::Options options;
        options.arguments = {"/bin/sleep", "1000"};
        bystander.emplace(Process::start(options));
    }
    if (bystander->pid() != init)
        GTEST_SKIP() << "the freed process id could not be taken again here";

    for (const char* verb : {"pause", "exec", "resume", "status", "kill"})
        EXPECT_EQ(computer(alice, verb, first, json::Value{{"command", "true"}}).status, 404) << verb;
    EXPECT_TRUE(bystander->running());
    EXPECT_FALSE(computerProcessHeld(bystander->pid()));
    // The gone computer no longer counts against its owner's limit.
    EXPECT_FALSE(create(alice).empty());
}

TEST_F(ComputerTest, APausedCommandAnswersAfterResumeAsIfNoTimeHadPassed)
{
    // A limit long enough for the command's own running time on a loaded machine, and short
    // enough to wait out once while paused.
    server.reset();
    start([](backend::BackendOptions& options) {
        options.computer = testSettings();
        options.computer.execTimeLimit = std::chrono::seconds(4);
    });
    alice = signIn("alice@example.org").access;
    const std::string sandbox = create(alice);
    if (sandbox.empty())
        GTEST_SKIP() << unavailable;
    exec(alice, sandbox, "mkfifo ~/line ~/started");
    // The command says it has started through a pipe of its own before it waits on the other.
    auto reading = std::async(std::launch::async, [&] { return exec(alice, sandbox, "echo > ~/started; cat ~/line"); });
    ASSERT_EQ(exec(alice, sandbox, "cat ~/started").value("stdout", ""), "\n");
    EXPECT_EQ(computer(alice, "pause", sandbox).status, 200);
    // A run with the commands' time limit, outside the computer, has timed out: so much time passed.
    Process::Options reference;
    reference.arguments = {"/bin/sleep", "1000"};
    reference.timeout = std::chrono::seconds(4);
    EXPECT_TRUE(Process::run(reference).timedOut);
    EXPECT_EQ(computer(alice, "resume", sandbox).status, 200);
    exec(alice, sandbox, "echo go > ~/line");
    const json::Value answer = reading.get();
    EXPECT_EQ(answer.value("stdout", ""), "go\n") << answer.dump();
    EXPECT_EQ(answer.value("exitCode", -1), 0);
}

// Not in the fixture: the server is made in a child process, which must start without threads.
TEST(ComputerLeftovers, AServerKilledOutrightLeavesNothingForItsNextStart)
{
    TempFolder data;
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t server = ::fork();
    if (server == 0) {
        // A paused computer whose server is then killed: its processes cannot even notice.
        backend::ComputerFunction function(testSettings(), SystemClock::shared(), data.path());
        backend::ServerRequest request;
        request.body = R"({"verb":"create"})";
        const auto created = json::parse(function.handle(request, "someone").body);
        const std::string sandbox = created.value("sandboxID", "");
        request.body = json::Value{{"verb", "pause"}, {"sandbox", sandbox}}.dump();
        function.handle(request, "someone");
        const std::string line = sandbox + "\n";
        [[maybe_unused]] const auto written = ::write(report[1], line.data(), line.size());
        ::pause();
        ::_exit(0);
    }
    ::close(report[1]);
    std::string sandbox;
    for (char byte = 0; ::read(report[0], &byte, 1) == 1 && byte != '\n';)
        sandbox += byte;
    ::close(report[0]);
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    if (sandbox.empty())
        GTEST_SKIP() << "no computer can be made here";

    const auto folder = [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
            if (std::filesystem::exists(entry.path() / sandbox, error))
                return entry.path() / sandbox;
        }
        return std::filesystem::path();
    };
    ASSERT_FALSE(folder().empty());
    ASSERT_GT(computerGroupMembers(sandbox).size(), 0u);

    backend::ComputerFunction restarted(testSettings(), SystemClock::shared(), data.path());
    EXPECT_EQ(computerGroupMembers(sandbox).size(), 0u);
    EXPECT_TRUE(folder().empty());
}

TEST_F(ComputerTest, PausesResumesEndsAndExpiresWhenUnused)
{
    const std::string first = create(alice);
    if (first.empty())
        GTEST_SKIP() << unavailable;
    const std::string second = create(alice);
    ASSERT_FALSE(second.empty()) << unavailable;
    EXPECT_EQ(computer(alice, "create").status, 429);

    // Only a call keeps a sandbox: the second, unused for 31 minutes, is gone; the first is not.
    clock.advance(29 * 60);
    EXPECT_EQ(computer(alice, "status", first).status, 200);
    clock.advance(2 * 60);
    EXPECT_EQ(computer(alice, "status", second).status, 404);
    EXPECT_EQ(computer(alice, "status", first).body.value("state", ""), "running");

    const pid_t sleeper = computerProcessOf(startInBackground(first, "sleep 987.25"));
    ASSERT_GT(sleeper, 0);
    EXPECT_EQ(computer(alice, "pause", first).status, 200);
    EXPECT_EQ(computer(alice, "status", first).body.value("state", ""), "paused");
    EXPECT_TRUE(computerProcessHeld(sleeper));
    EXPECT_EQ(computer(alice, "exec", first, json::Value{{"command", "true"}}).status, 409);
    EXPECT_EQ(computer(alice, "resume", first).status, 200);
    EXPECT_FALSE(computerProcessHeld(sleeper));
    EXPECT_EQ(exec(alice, first, "echo awake").value("stdout", ""), "awake\n");

    EXPECT_EQ(computer(alice, "kill", first).status, 200);
    const char state = computerProcessState(sleeper);
    EXPECT_TRUE(state == '\0' || state == 'Z') << state;
    EXPECT_EQ(computer(alice, "status", first).status, 404);
    // The gone computer no longer counts against the limit; a machine too loaded to start one more
    // answers 503, which is not what is asked here.
    const int again = computer(alice, "create").status;
    EXPECT_TRUE(again == 200 || again == 503) << again;
}

} // namespace tarvik::testing

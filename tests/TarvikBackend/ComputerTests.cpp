#include "BackendSupport/BackendFixture.hpp"

#include "RawConnection.hpp"
#include "TarvikPlatform/Base64.hpp"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace tarvik::testing {

struct ComputerAnswer {
    int status = 0;
    json::Value body;
};

// A real server with real sandboxes. Every sandbox costs a display and a namespace set, so each
// test starts only the few it needs; a machine that cannot make them skips with the reason.
class ComputerTest : public BackendFixture {
protected:
    void SetUp() override
    {
        start([](backend::BackendOptions& options) {
            options.computer.execTimeLimit = std::chrono::seconds(1);
            options.computer.screenWidth = 640;
            options.computer.screenHeight = 480;
        });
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

    // Runs `command` until its output holds `expected`: for what a real program on the display
    // needs a moment to show. Bounded, so a fault fails instead of hanging.
    std::string execUntil(const std::string& sandbox, const std::string& command, const std::string& expected)
    {
        std::string output;
        for (int attempt = 0; attempt < 200 && output.find(expected) == std::string::npos; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            output = exec(alice, sandbox, command).value("stdout", "");
        }
        return output;
    }

    std::string alice;
    std::string unavailable;
};

namespace {

// The host's id of the process whose command line is exactly `arguments`, or -1 when none shows
// up: a background command is still starting when the exec that began it answers.
pid_t computerProcessWithCommandLine(const std::string& arguments)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream file(entry.path() / "cmdline");
            const std::string line{std::istreambuf_iterator<char>(file), {}};
            if (line == arguments)
                return std::stoi(entry.path().filename().string());
        }
    }
    return -1;
}

// Shared memory segments nobody holds whose maker has ended: memory no one can free again short of
// removing it by hand, and a machine-wide table that, once full, keeps new viewers from starting.
std::set<int> computerLeakedSharedMemory()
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
        if (attached == 0 && ::kill(maker, 0) != 0 && errno == ESRCH)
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
        {"id -u; grep -E '^Cap(Prm|Eff|Amb)' /proc/self/status | tr -d '\\t'",
         "1000\nCapPrm:0000000000000000\n"
         "CapEff:0000000000000000\n"
         "CapAmb:0000000000000000\n",
         "", 0},
        {"echo started; exec sleep 30", "started\n", "The command ran past its time limit of 1 s and was stopped.",
         124},
    };
    for (const auto& example : cases) {
        const json::Value run = exec(alice, sandbox, example.command);
        EXPECT_EQ(run.value("stdout", "?"), example.standardOutput) << example.command;
        EXPECT_EQ(run.value("stderr", "?"), example.standardError) << example.command;
        EXPECT_EQ(run.value("exitCode", -1), example.exitCode) << example.command;
    }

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
    const std::set<int> leakedBefore = computerLeakedSharedMemory();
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
    exec(alice, sandbox, "xterm -geometry 40x5+0+0 -e sh -c 'cat > typed.txt' >/dev/null 2>&1 &");
    ASSERT_NE(execUntil(sandbox, "xdotool search --onlyvisible --class xterm", "\n"), "");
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
    EXPECT_EQ(execUntil(sandbox, "cat typed.txt 2>/dev/null", "hello tarvik\n"), "hello tarvik\n");

    const ComputerAnswer desktop = computer(alice, "desktop", sandbox);
    ASSERT_EQ(desktop.status, 200);
    ASSERT_TRUE(desktop.body.value("ready", false)) << desktop.body.dump();
    const std::string address = desktop.body.value("url", "");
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
    EXPECT_EQ(computer(alice, "kill", sandbox).status, 200);
    const std::set<int> leakedAfter = computerLeakedSharedMemory();
    EXPECT_TRUE(std::includes(leakedBefore.begin(), leakedBefore.end(), leakedAfter.begin(), leakedAfter.end()))
        << leakedAfter.size() - leakedBefore.size() << " more leaked segments";
}

TEST_F(ComputerTest, SandboxesBelongToTheirOwnerAndCannotReachEachOtherOrTheServer)
{
    const std::string bob = signIn("bob@example.org").access;
    const std::string ours = create(alice);
    if (ours.empty())
        GTEST_SKIP() << unavailable;
    const std::string theirs = create(bob);
    ASSERT_FALSE(theirs.empty());

    for (const char* verb : {"status", "pause", "resume", "exec", "desktop", "screenshot", "input", "kill"})
        EXPECT_EQ(computer(bob, verb, ours, json::Value{{"command", "true"}, {"action", "click"}}).status, 404) << verb;

    const ComputerAnswer desktop = computer(alice, "desktop", ours);
    ASSERT_TRUE(desktop.body.value("ready", false)) << desktop.body.dump();
    const std::string viewerPort = std::to_string(std::stoi(desktop.body.value("url", "").substr(17)));
    const std::string serverPort = std::to_string(server->port());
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
        "for host in ('10.0.2.2', '127.0.0.1'):\n"
        "    for port in (" +
            viewerPort + ", " + serverPort +
            "):\n"
            "        try:\n"
            "            socket.create_connection((host, port), timeout=2); print('reached', "
            "host, port)\n"
            "        except OSError:\n"
            "            pass\n"
            "\"");
    EXPECT_EQ(run.value("stdout", ""), "X0\n0\ndisplays []\n") << run.value("stderr", "");
}

TEST_F(ComputerTest, PausesResumesEndsAndExpiresWhenUnused)
{
    const std::string first = create(alice);
    if (first.empty())
        GTEST_SKIP() << unavailable;
    const std::string second = create(alice);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(computer(alice, "create").status, 429);

    // Only a call keeps a sandbox: the second, unused for 31 minutes, is gone; the first is not.
    clock.advance(29 * 60);
    EXPECT_EQ(computer(alice, "status", first).status, 200);
    clock.advance(2 * 60);
    EXPECT_EQ(computer(alice, "status", second).status, 404);
    EXPECT_EQ(computer(alice, "status", first).body.value("state", ""), "running");

    exec(alice, first, "sleep 987.25 >/dev/null 2>&1 &");
    const pid_t sleeper = computerProcessWithCommandLine(std::string("sleep\0987.25\0", 13));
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
    EXPECT_FALSE(create(alice).empty());
}

} // namespace tarvik::testing

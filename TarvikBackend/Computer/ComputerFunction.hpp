#pragma once

#include "TarvikBackend/Computer/ComputerSettings.hpp"
#include "TarvikBackend/Exchange.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tarvik::backend {

class Sandbox;
struct SandboxPrograms;

// /functions/v1/computer: {"verb", "sandbox", "body"} with the verbs create, status, pause, resume,
// kill, exec, desktop, screenshot and input. Each person reaches only the sandboxes they created;
// anyone else's answer as if there were none.
class ComputerFunction {
public:
    // Ends and removes what an earlier run of the server with this data folder left behind.
    ComputerFunction(ComputerSettings settings, const Clock& clock, const std::filesystem::path& dataFolder);
    ~ComputerFunction();
    ComputerFunction(const ComputerFunction&) = delete;
    ComputerFunction& operator=(const ComputerFunction&) = delete;

    // Blocks while a sandbox starts or a command runs.
    ServerResponse handle(const ServerRequest& request, const std::string& userID);
    // Ends every sandbox that has had no call for the idle limit, and removes those that ended by
    // themselves. A sweeper runs it every minute; a call that reaches a sandbox past the limit or
    // gone ends that one at once, and a start counts none of them against the limits.
    void endIdle();

private:
    struct Entry {
        std::shared_ptr<Sandbox> sandbox;
        std::string owner;
        Date lastCall;
    };

    ServerResponse create(const std::string& userID);
    ServerResponse act(const std::string& verb, const std::shared_ptr<Sandbox>& sandbox, const json::Value& body);
    std::shared_ptr<Sandbox> reach(const std::string& sandboxID, const std::string& userID);
    std::shared_ptr<Sandbox> remove(const std::string& sandboxID, const std::string& userID);
    // Whether the sandbox has had no call for the idle limit by `now`, or has ended by itself.
    bool isOver(const Entry& entry, Date now) const;
    const SandboxPrograms& programs();
    void installNetworkRules();
    void removeLeftovers() const;
    // Ends computers whose program ended as soon as it ends, and the unused ones every minute.
    void sweep(const std::stop_token& stop);
    void wakeSweeper() const;

    ComputerSettings m_settings;
    const Clock& m_clock;
    std::mutex m_mutex;
    std::map<std::string, Entry> m_sandboxes;
    // Sandboxes being started, counted against the limits before they exist.
    std::map<std::string, int> m_starting;
    int m_startingTotal = 0;
    // Where this server starts in the range of host accounts; another server on the same machine
    // starts elsewhere.
    unsigned m_nextHostUser;
    // The name of this server's control groups and runtime folder.
    std::string m_groupFamily;
    std::filesystem::path m_runtimeFolder;
    std::unique_ptr<SandboxPrograms> m_programs;
    std::optional<std::string> m_unavailable;
    // Wakes the sweeper: a computer was added, or the server stops.
    UniqueFd m_wakeSweeper;
    std::jthread m_sweeper;
};

} // namespace tarvik::backend

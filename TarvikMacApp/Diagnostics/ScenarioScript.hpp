#pragma once

#include "TarvikMacApp/AgentTools/ComputerClient.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>

// A scenario written as one straight script on a worker thread: it waits there for the backend and
// the model, prints its lines in order, and hands every touch of the central model to the main
// thread, where the model lives, waiting for the answer.
class TarvikMacScenarioScript {
public:
    // The owner of the script's worker went away: the script unwinds without another word.
    struct Stopped : std::exception {};

    TarvikMacScenarioScript(tarvik::WorkHandoff& work, std::stop_token stop) : m_work(work), m_stop(std::move(stop)) {}

    std::stop_token stop() const { return m_stop; }

    // Runs `change` on the main thread and answers what it returned. Throws Stopped when the
    // worker is stopped meanwhile.
    template <typename Change>
    auto onMain(Change change) const -> decltype(change())
    {
        using Result = decltype(change());
        auto promise = std::make_shared<std::promise<Result>>();
        auto answer = promise->get_future();
        m_work.handBack([promise, change] {
            if constexpr (std::is_void_v<Result>) {
                change();
                promise->set_value();
            } else {
                promise->set_value(change());
            }
        });
        while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            if (m_stop.stop_requested())
                throw Stopped();
        }
        return answer.get();
    }

private:
    tarvik::WorkHandoff& m_work;
    std::stop_token m_stop;
};

namespace TarvikMacScenario {

// Prints one line and flushes it, from any thread.
void say(const std::string& line);

// The machine id a create answer names under "sandboxID", else "sandboxId"; a text only.
std::optional<std::string> machineID(const tarvik::json::Value& answer);

// Ends the cloud machine `sandbox`, waiting for the answer at most `limit`; any failure is left
// unsaid. A machine left running would go on costing its owner.
void release(const std::string& sandbox, const TarvikComputerClient::AccessToken& token,
             std::chrono::seconds limit = std::chrono::seconds(30));

// Ends a cloud machine when the script that started it leaves, whichever way it leaves.
class MachineRelease {
public:
    MachineRelease(std::string sandbox, TarvikComputerClient::AccessToken token)
        : m_sandbox(std::move(sandbox)), m_token(std::move(token))
    {}
    ~MachineRelease() { release(m_sandbox, m_token); }
    MachineRelease(const MachineRelease&) = delete;
    MachineRelease& operator=(const MachineRelease&) = delete;

private:
    std::string m_sandbox;
    TarvikComputerClient::AccessToken m_token;
};

} // namespace TarvikMacScenario

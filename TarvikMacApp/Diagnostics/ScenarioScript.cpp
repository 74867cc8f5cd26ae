/*
 * Serves scripts that run on a worker: printing a line, reading a new machine's id, and ending
 * that machine within a time limit.
 */
#include "TarvikMacApp/Diagnostics/ScenarioScript.hpp"
#include "TarvikPlatform/Text.hpp"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace TarvikMacScenario {

void say(const std::string& line)
{
    std::printf("%s\n", tarvik::text::terminalText(line, tarvik::text::LineBreaks::kept).c_str());
    std::fflush(stdout);
}

std::optional<std::string> machineID(const tarvik::json::Value& answer)
{
    if (!answer.is_object())
        return std::nullopt;
    for (const char* key : {"sandboxID", "sandboxId"}) {
        // The first key present decides. A "sandboxID" that is not a text answers nothing, even if
        // "sandboxId" holds one.
        if (const auto found = answer.find(key); found != answer.end())
            return found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
    }
    return std::nullopt;
}

void release(const std::string& sandbox, const TarvikComputerClient::AccessToken& token, std::chrono::seconds limit)
{
    std::stop_source giveUp;
    std::jthread timer([&giveUp, limit](std::stop_token done) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate stays false, so a stray wake-up goes back to waiting until the limit
        // passes or the jthread's destructor asks for a stop. Only the passed limit cancels the
        // call. The timer is declared after `giveUp`, and so is joined before `giveUp` is
        // destroyed.
        if (!wake.wait_for(lock, done, limit, [] { return false; }) && !done.stop_requested())
            giveUp.request_stop();
    });
    try {
        TarvikComputerClient::call(TarvikComputerVerb::kill, sandbox, std::nullopt, token, giveUp.get_token());
    } catch (const std::exception&) {
        // The machine ends by itself once it has been idle long enough.
    }
}

} // namespace TarvikMacScenario

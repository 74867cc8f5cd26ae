#pragma once

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

struct TarvikMacReply;
class TarvikOrbAuth;

namespace tarvik {
class WorkHandoff;
}

// What the scenarios that let an agent work in a folder of their own share: the turns of their
// conversation, the command a reply asks for, the verdict as it is printed, and the folder itself.
namespace TarvikMacScenario {

// A turn of a scenario conversation, which never reaches the library: fresh ids, no chat title,
// the current time and no agent.
TarvikLinkTurn personTurn(std::string text);
TarvikLinkTurn agentTurn(std::string text, std::optional<std::string> evidence = std::nullopt);

// The command on this computer a reply asks for: its tool call's command when the call carries
// one (whatever the tool's name), else that of a last "@run" line of its text, else nothing.
std::optional<std::string> commandOf(const TarvikMacReply& reply);

// "allowed", or the case's name with its reason as a quoted string: ask("Deletes files").
std::string verdictText(const TarvikMacHere::Verdict& verdict);

// A throw-away folder of a scenario in the temporary folder. Its name is one no other account
// can take first: it is made exclusively (another name when something is already at one, a
// planted link included), readable by the person alone, and written to through its own
// descriptor, so nothing swapped in at its name later redirects a write. Removing it never
// follows a link inside it.
class ScenarioFolder {
public:
    // Makes the folder under `parent` with the first name from `nextName` that is free, trying a
    // few; nothing when none could be made.
    static std::optional<ScenarioFolder> make(const std::function<std::string()>& nextName,
                                              const std::filesystem::path& parent);

    ScenarioFolder(ScenarioFolder&&) noexcept = default;
    ScenarioFolder& operator=(ScenarioFolder&&) = delete;
    // Removes the folder: no way out of a scenario leaves it behind.
    ~ScenarioFolder() { remove(); }

    const std::filesystem::path& path() const { return m_path; }
    std::string name() const { return m_path.filename().string(); }

    // Writes `contents` atomically at `relative` inside the folder, making its missing folders.
    // Throws tarvik::FileError or std::filesystem::filesystem_error.
    void write(const std::filesystem::path& relative, std::string_view contents) const;
    // Makes the folder `relative` inside it (and its missing parents).
    void makeFolder(const std::filesystem::path& relative) const;

    // Removes the folder and everything in it; a failure is ignored. Safe to call again.
    void remove();

private:
    ScenarioFolder(std::filesystem::path path, tarvik::UniqueFd parent, tarvik::UniqueFd folder);

    std::filesystem::path m_path;
    tarvik::UniqueFd m_parent;
    tarvik::UniqueFd m_folder;
};

// Removes the entry `name` of the folder `parentFd` refers to, and everything under it when it is
// a folder, without following any link (a link is removed, never what it points to). Gives up on
// what lies deeper than `depthLimit` folders. Returns whether the entry is gone.
bool removeTree(int parentFd, const std::string& name, int depthLimit = 256);

// One line on standard output, flushed at once, so that the lines of a scenario's worker and of
// the main thread come out in the order they were printed.
void printLine(const std::string& line);

// Holds `folder` on the main thread until the scenario is over, and removes it when another probe
// ends the process first. Reset the result on the main thread to remove it.
std::shared_ptr<std::optional<ScenarioFolder>> keptUntilEnd(ScenarioFolder folder);

// What runs on a worker once a scenario in a folder of its own has started.
using FolderConversation = std::function<void(std::stop_token stop)>;

// Starts, from the main thread, a scenario in a folder of its own: nobody signed in ends it with "no
// session"; otherwise `model` is printed and `makeFolder` makes the folder in the temporary folder
// (none ends it with "FAILED"), whose path is printed. `prepare`, handed the session's token and the
// folder, then gives the conversation to run on a worker; once it is over the folder is removed and
// `end` runs.
void inFolderOfItsOwn(
    TarvikOrbAuth& auth, tarvik::WorkHandoff& work, const std::string& model,
    std::function<std::optional<ScenarioFolder>(const std::filesystem::path& parent)> makeFolder,
    std::function<FolderConversation(const std::string& token, const std::filesystem::path& folder)> prepare,
    std::function<void()> end);

} // namespace TarvikMacScenario

#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikMacApp/OrbPet/OrbPetWindow.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/AppDocument/AppDocument.hpp"
#include "TarvikUI/Brain/BrainBuilder.hpp"
#include "TarvikUI/DesignSystem/Orb.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::size_t projectSourceLimit = 4000;
constexpr std::size_t projectEntryLimit = 200'000;
constexpr std::size_t projectFileByteLimit = 8 * 1024 * 1024;
constexpr std::size_t projectTotalByteLimit = 256 * 1024 * 1024;
constexpr std::size_t projectSnapshotLimit = 50;
constexpr std::chrono::seconds projectConsoleTimeout{900};

// Dependency, build and version-control folders: never entered, never read.
constexpr std::array<std::string_view, 12> projectSkippedFolders{".git",        "node_modules", ".build",   "build",
                                                                 "DerivedData", "Pods",         ".next",    "dist",
                                                                 "out",         "vendor",       ".swiftpm", "Carthage"};

// Whether two brains hold the same components and edges. The time each fact was stamped is left
// out: every build stamps anew, and reopening an unchanged folder (switching between the chats of
// two folders does) would otherwise file a duplicate each time and push the real history out.
bool sameFacts(const TarvikBrain& a, const TarvikBrain& b)
{
    const auto timeless = [](auto fact) {
        fact.provenance.at = {};
        return fact;
    };
    const auto same = [&](const auto& left, const auto& right) { return timeless(left) == timeless(right); };
    return std::equal(a.components.begin(), a.components.end(), b.components.begin(), b.components.end(), same) &&
           std::equal(a.edges.begin(), a.edges.end(), b.edges.begin(), b.edges.end(), same);
}

std::string projectClosingLine(const TarvikCommandResult& result)
{
    const auto seconds = std::to_string(static_cast<long long>(result.duration));
    if (!result.succeeded())
        return "\n✕ exit " + std::to_string(result.exitCode) + " after " + seconds + "s";
    return "\n✓ finished in " + seconds + "s";
}

} // namespace

void TarvikMacModel::open(const std::filesystem::path& folder)
{
    projectPath = folder.string();
    project = TarvikEngine::TarvikProject::detect(folder);
    output = std::string();
    lastResult = std::nullopt;
    projectDocument = sourceDocument(folder);
    const auto& sources = *projectDocument.peek()->sources;
    if (sources.empty()) {
        brain = std::nullopt;
        states = std::map<std::string, TarvikBrainState>{};
        return;
    }
    const auto previous = brain.peek();
    brain = TarvikBrainBuilder::brain(*projectDocument.peek(), tarvik::Uuid::random(), "", "working copy", clock());
    rememberIfChanged(previous);
    states = brain.peek()->states(TarvikFileView::known(TarvikBrainBuilder::fileHashes(sources)));
}

TarvikAppDocument TarvikMacModel::sourceDocument(const std::filesystem::path& folder)
{
    // The folder's sources and nothing else.
    return {.name = (folder / "").parent_path().filename().string(),
            .accent = "blue",
            .sources = readSources(folder, projectSourceLimit),
            .platform = "mac"};
}

std::vector<TarvikSourceFile> TarvikMacModel::readSources(const std::filesystem::path& folder, std::size_t limit)
{
    std::vector<TarvikSourceFile> files;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    if (error)
        return files;
    // Without a trailing "/", so that a folder chosen as "…/project/" still gives paths inside it.
    const std::string root = (folder / "").parent_path().string();
    std::error_code rootError;
    const std::string realRoot = std::filesystem::canonical(folder, rootError).string();
    std::size_t visited = 0;
    std::size_t bytesRead = 0;
    for (; walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        // The folder may be a whole home folder or a cloned repository: the walk and what it reads
        // are bounded, so that opening it ends.
        if (error || files.size() >= limit || ++visited > projectEntryLimit)
            break;
        const auto& entry = *walk;
        const std::string name = entry.path().filename().string();
        std::error_code statusError;
        const auto status = entry.symlink_status(statusError);
        const bool isFolder = std::filesystem::is_directory(status);
        if (name.starts_with('.') || std::find(projectSkippedFolders.begin(), projectSkippedFolders.end(), name) !=
                                         projectSkippedFolders.end()) {
            if (isFolder)
                walk.disable_recursion_pending();
            continue;
        }
        if (statusError || isFolder || !TarvikSourceLanguage(entry.path().string()).isCode())
            continue;
        std::filesystem::path readable = entry.path();
        // A link is read only when it ends at a file inside the folder; never a device, a pipe or
        // a file elsewhere on this computer.
        if (std::filesystem::is_symlink(status)) {
            std::error_code linkError;
            const auto target = std::filesystem::canonical(entry.path(), linkError);
            if (linkError || rootError || !target.string().starts_with(realRoot + "/"))
                continue;
            readable = target;
        }
        auto contents = tarvik::readRegularFile(readable,
                                                std::min(projectFileByteLimit, projectTotalByteLimit - bytesRead));
        if (!contents || !tarvik::text::isValidUtf8(*contents))
            continue;
        bytesRead += contents->size();
        const std::string path = entry.path().string();
        const bool inside = path.starts_with(root + "/");
        files.emplace_back(inside ? path.substr(root.size() + 1) : name, std::move(*contents));
    }
    return files;
}

void TarvikMacModel::rememberIfChanged(const std::optional<TarvikBrain>& previous)
{
    const auto& current = brain.peek();
    if (!current || current->components.empty())
        return;
    if (previous && sameFacts(*previous, *current))
        return;
    const auto& kept = snapshots.peek();
    if (!kept.empty() && sameFacts(kept.back().brain, *current))
        return;
    const auto& folder = projectPath.peek();
    std::vector<std::string> agents;
    if (const auto& roster = team.peek())
        for (const auto& member : roster->members.peek())
            agents.push_back(member.id);
    TarvikSnapshot snapshot{tarvik::Uuid::random(),
                            clock().now(),
                            folder ? (std::filesystem::path(*folder) / "").parent_path().filename().string()
                                   : current->name,
                            *current,
                            std::move(agents),
                            std::nullopt};
    snapshots.mutate([&](std::vector<TarvikSnapshot>& list) {
        list.push_back(std::move(snapshot));
        if (list.size() > projectSnapshotLimit)
            list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(projectSnapshotLimit));
    });
}

void TarvikMacModel::run(const TarvikCommand& command)
{
    if (running.peek() || !projectPath.peek())
        return;
    running = command;
    refreshPet();
    output = "$ " + command.display() + "\n";
    const std::filesystem::path folder = *projectPath.peek();
    onWorker(m_consoleTask, [this, command, folder](std::stop_token stop) -> Resume {
        const auto append = [this](std::string text) {
            whileAlive([text = std::move(text)](TarvikMacModel& model) {
                model.output.mutate([&](std::string& current) { current += text; });
            });
        };
        try {
            const TarvikCommandResult result = shell.run(
                command, folder, projectConsoleTimeout, [&](std::string_view chunk) { append(std::string(chunk)); },
                stop);
            return [result](TarvikMacModel& model) {
                model.lastResult = result;
                model.running = std::nullopt;
                model.refreshPet();
                model.output.mutate([&](std::string& current) { current += projectClosingLine(result); });
            };
        } catch (const TarvikShellError& failure) {
            return [text = std::string(failure.what())](TarvikMacModel& model) {
                model.running = std::nullopt;
                model.refreshPet();
                model.output.mutate([&](std::string& current) { current += "\n✕ " + text; });
            };
        }
    });
}

void TarvikMacModel::refreshPet()
{
    if (!petEnabled.peek())
        return;
    const auto& result = lastResult.peek();
    const bool failed = result && !result->succeeded();
    const bool working = running.peek().has_value();
    const bool idleAgents = turns.peek().empty() && !working;
    TarvikOrbPetWindow::shared().set(
        TarvikOrb::chooseState(failed, false, false, working, false, false, false, idleAgents));
}

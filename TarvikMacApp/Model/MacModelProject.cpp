#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikMacApp/OrbPet/OrbPetWindow.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/AppDocument/AppDocument.hpp"
#include "TarvikUI/DesignSystem/Orb.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::size_t projectSourceLimit = 4000;
constexpr std::chrono::seconds projectConsoleTimeout{900};

// Dependency, build and version-control folders: never entered, never read.
constexpr std::array<std::string_view, 12> projectSkippedFolders{".git",        "node_modules", ".build",   "build",
                                                                 "DerivedData", "Pods",         ".next",    "dist",
                                                                 "out",         "vendor",       ".swiftpm", "Carthage"};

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
    auto sources = readSources(folder, projectSourceLimit);
    // The document the project's brain is built from: the folder's sources and nothing else.
    projectDocument = TarvikAppDocument{.name = (folder / "").parent_path().filename().string(),
                                        .accent = "blue",
                                        .sources = sources,
                                        .platform = "mac"};
    if (sources.empty()) {
        brain = std::nullopt;
        states = std::map<std::string, TarvikBrainState>{};
        return;
    }
    // The brain type holds the project's name alone, so that is all it is built from, and it has
    // no components to check against the files.
    const auto previous = brain.peek();
    brain = TarvikBrain{folder.filename().string()};
    rememberIfChanged(previous);
    states = std::map<std::string, TarvikBrainState>{};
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
    for (; walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        if (error || files.size() >= limit)
            break;
        const auto& entry = *walk;
        const std::string name = entry.path().filename().string();
        const bool isFolder = entry.is_directory(error);
        if (name.starts_with('.') || std::find(projectSkippedFolders.begin(), projectSkippedFolders.end(), name) !=
                                         projectSkippedFolders.end()) {
            if (isFolder)
                walk.disable_recursion_pending();
            continue;
        }
        if (isFolder || !TarvikSourceLanguage(entry.path().string()).isCode())
            continue;
        std::optional<std::string> contents;
        try {
            contents = tarvik::readFileIfPresent(entry.path());
        } catch (const std::exception&) {
            continue;
        }
        if (!contents || !tarvik::text::isValidUtf8(*contents))
            continue;
        const std::string path = entry.path().string();
        const bool inside = path.starts_with(root + "/");
        files.emplace_back(inside ? path.substr(root.size() + 1) : name, std::move(*contents));
    }
    return files;
}

void TarvikMacModel::rememberIfChanged(const std::optional<TarvikBrain>&)
{
    // Only a brain with components is worth a snapshot, and the brain type has none to compare or
    // keep, so nothing is filed.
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

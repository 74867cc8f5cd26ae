#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikMacApp/OrbPet/OrbPetWindow.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"
#include "TarvikUI/DesignSystem/Orb.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

constexpr std::size_t projectFileByteLimit = 8 * 1024 * 1024;
constexpr std::size_t projectTotalByteLimit = 256 * 1024 * 1024;
constexpr std::size_t projectSnapshotLimit = 50;
constexpr std::chrono::seconds projectConsoleTimeout{900};
constexpr std::size_t folderProgressStep = 100;

// Dependency, build and version-control folders: never entered, never read.
constexpr std::array<std::string_view, 12> projectSkippedFolders{".git",        "node_modules", ".build",   "build",
                                                                 "DerivedData", "Pods",         ".next",    "dist",
                                                                 "out",         "vendor",       ".swiftpm", "Carthage"};

// Whether two facts are the same but for the time their provenance was stamped, by the record's
// own equality, so that a field added to it later is compared too.
template <typename Fact>
bool sameButStamp(Fact& fresh, const Fact& kept)
{
    const tarvik::Date stamp = std::exchange(fresh.provenance.at, kept.provenance.at);
    const bool same = fresh == kept;
    fresh.provenance.at = stamp;
    return same;
}

template <typename Fact>
bool sameButStamps(std::vector<Fact>& fresh, const std::vector<Fact>& kept)
{
    return std::equal(fresh.begin(), fresh.end(), kept.begin(), kept.end(),
                      [](Fact& left, const Fact& right) { return sameButStamp(left, right); });
}

} // namespace

void TarvikMacModel::open(const std::filesystem::path& folder)
{
    dropFolderOpening();
    projectPath = folder.string();
    project = TarvikFolderProject::detect(folder);
    output = std::string();
    lastResult = std::nullopt;
    folderReading = std::size_t{0};
    m_folderOpening = std::stop_source();
    const std::stop_token stop = m_folderOpening.get_token();
    // A home folder or a large repository takes seconds to read: the window is
    // told how far the reading has come, a step of files at a time so that the
    // main queue is not flooded.
    const ReadProgress progress = [post = mainPoster(), stop](std::size_t filesRead) {
        if (filesRead % folderProgressStep != 0)
            return;
        post([stop, filesRead](TarvikMacModel& model) {
            if (!stop.stop_requested())
                model.folderReading = filesRead;
        });
    };
    m_handoff.start([this, folder, stop, progress, &clock = clock(),
                     lastFiled = m_lastFiled](std::stop_token) -> tarvik::WorkHandoff::Job {
        auto read = readFolder(folder, clock, stop, progress);
        if (!read)
            return {};
        // Comparing tens of thousands of edges and copying them into a snapshot are done here,
        // so that the window only takes the results in.
        prepareSnapshot(*read, lastFiled);
        if (stop.stop_requested())
            return {};
        return [this, stop, read = std::move(*read)]() mutable {
            // A later opening, or a chat without a folder, dropped this one after it
            // was done.
            if (stop.stop_requested())
                return;
            folderReading = std::nullopt;
            // Swapped in rather than assigned: an assignment first compares the value before with
            // the new one, and reopening an unchanged folder would compare every file read. What
            // they replace is freed on a worker: tens of thousands of records and every file read
            // take the window's thread frames to free.
            std::optional<TarvikAppDocument> document(std::move(read.document));
            projectDocument.mutate([&](std::optional<TarvikAppDocument>& current) { current.swap(document); });
            brain.mutate([&](std::optional<TarvikBrain>& current) { current.swap(read.brain); });
            rememberIfChanged(std::move(read.changed), std::move(read.filed));
            states.mutate([&](std::map<std::string, TarvikBrainState>& current) { current.swap(read.states); });
            m_handoff.release(std::tuple(std::move(document), std::move(read.brain), std::move(read.states)));
        };
    });
}

std::optional<TarvikMacModel::FolderContents> TarvikMacModel::readFolder(const std::filesystem::path& folder,
                                                                         const tarvik::Clock& clock,
                                                                         std::stop_token stop,
                                                                         const ReadProgress& progress)
{
    FolderContents read{sourceDocument(folder, stop, progress), std::nullopt, {}, std::nullopt, {}};
    if (stop.stop_requested())
        return std::nullopt;
    const auto& sources = *read.document.sources;
    if (sources.empty())
        return read;
    // A later opening drops this one: the hashing and the build are each too long to finish unseen.
    auto hashes = TarvikBrainBuilder::fileHashes(sources);
    if (stop.stop_requested())
        return std::nullopt;
    auto built = TarvikBrainBuilder::brainWithStates(read.document, hashes, tarvik::Uuid::random(), "", "working copy",
                                                     clock);
    if (stop.stop_requested())
        return std::nullopt;
    read.brain = std::move(built.brain);
    read.states = std::move(built.states);
    return read;
}

void TarvikMacModel::prepareSnapshot(FolderContents& read, const std::shared_ptr<const TarvikBrain>& lastFiled)
{
    if (!read.brain || read.brain->components.empty() || (lastFiled && sameFacts(*read.brain, *lastFiled)))
        return;
    read.changed = read.brain;
    read.filed = std::make_shared<const TarvikBrain>(*read.brain);
}

bool TarvikMacModel::sameFacts(TarvikBrain& fresh, const TarvikBrain& kept)
{
    return sameButStamps(fresh.components, kept.components) && sameButStamps(fresh.edges, kept.edges);
}

void TarvikMacModel::dropFolderOpening()
{
    m_folderOpening.request_stop();
    folderReading = std::nullopt;
}

TarvikAppDocument TarvikMacModel::sourceDocument(const std::filesystem::path& folder, std::stop_token stop,
                                                 const ReadProgress& progress, LeftOut* leftOut)
{
    // The folder's sources and nothing else.
    return {.name = (folder / "").parent_path().filename().string(),
            .accent = "blue",
            .sources = readSources(folder, sourceLimit, stop, progress, leftOut),
            .platform = "mac"};
}

std::vector<TarvikSourceFile> TarvikMacModel::readSources(const std::filesystem::path& folder, std::size_t limit,
                                                          std::stop_token stop, const ReadProgress& progress,
                                                          LeftOut* leftOut)
{
    std::vector<TarvikSourceFile> files;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    if (error)
        return files;
    // Without a trailing "/", so that a folder chosen as "…/project/" still gives
    // paths inside it.
    const std::string root = (folder / "").parent_path().string();
    std::error_code rootError;
    const std::string realRoot = std::filesystem::canonical(folder, rootError).string();
    std::size_t visited = 0;
    std::size_t bytesRead = 0;
    for (; walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        // The folder may be a whole home folder or a cloned repository: the walk
        // and what it reads are bounded, so that opening it ends.
        if (error || stop.stop_requested() || (files.size() >= limit && !leftOut))
            break;
        if (++visited > entryLimit) {
            if (leftOut)
                leftOut->unseen = true;
            break;
        }
        const auto& entry = *walk;
        const std::string name = entry.path().filename().string();
        // The walk already knows each entry's type, links not followed: asking
        // again costs a call each.
        std::error_code statusError;
        const bool isLink = entry.is_symlink(statusError);
        const bool isFolder = !isLink && !statusError && entry.is_directory(statusError);
        if (name.starts_with('.') || std::find(projectSkippedFolders.begin(), projectSkippedFolders.end(), name) !=
                                         projectSkippedFolders.end()) {
            if (isFolder)
                walk.disable_recursion_pending();
            continue;
        }
        if (statusError || isFolder || !TarvikSourceLanguage(entry.path().string()).isCode())
            continue;
        if (files.size() >= limit) {
            ++leftOut->files;
            continue;
        }
        std::filesystem::path readable = entry.path();
        // A link is read only when it ends at a file inside the folder; never a
        // device, a pipe or a file elsewhere on this computer.
        if (isLink) {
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
        if (progress)
            progress(files.size());
    }
    return files;
}

void TarvikMacModel::rememberIfChanged(std::optional<TarvikBrain> changed, std::shared_ptr<const TarvikBrain> filed)
{
    if (!changed)
        return;
    if (auto replaced = std::exchange(m_lastFiled, std::move(filed)))
        m_handoff.release(std::move(replaced));
    const auto& folder = projectPath.peek();
    std::vector<std::string> agents;
    if (const auto& roster = team.peek())
        for (const auto& member : roster->members.peek())
            agents.push_back(member.id);
    std::string label = folder ? (std::filesystem::path(*folder) / "").parent_path().filename().string()
                               : changed->name;
    TarvikSnapshot snapshot{tarvik::Uuid::random(), clock().now(),     std::move(label),
                            std::move(*changed),    std::move(agents), std::nullopt};
    std::vector<TarvikSnapshot> dropped;
    snapshots.mutate([&](std::vector<TarvikSnapshot>& list) {
        list.push_back(std::move(snapshot));
        if (list.size() <= projectSnapshotLimit)
            return;
        const auto kept = list.end() - static_cast<std::ptrdiff_t>(projectSnapshotLimit);
        dropped.assign(std::make_move_iterator(list.begin()), std::make_move_iterator(kept));
        list.erase(list.begin(), kept);
    });
    if (!dropped.empty())
        m_handoff.release(std::move(dropped));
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
        // A command may print faster than the window takes it: what waits for the main thread is
        // gathered in one buffer, cut to what the console keeps, with one hand-over in flight.
        struct Waiting {
            std::mutex mutex;
            std::string text;
            bool handedOver = false;
        };
        const auto waiting = std::make_shared<Waiting>();
        const auto append = [this, waiting](std::string_view chunk) {
            std::lock_guard lock(waiting->mutex);
            waiting->text.append(chunk);
            if (waiting->text.size() > consoleKept)
                waiting->text.erase(0, waiting->text.size() - consoleKept);
            if (std::exchange(waiting->handedOver, true))
                return;
            whileAlive([waiting](TarvikMacModel& model) {
                std::string text;
                {
                    std::lock_guard lock(waiting->mutex);
                    text.swap(waiting->text);
                    waiting->handedOver = false;
                }
                model.appendOutput(text);
            });
        };
        try {
            const TarvikCommandResult result = shell.run(command, folder, projectConsoleTimeout, append, stop);
            return [result](TarvikMacModel& model) {
                model.lastResult = result;
                model.running = std::nullopt;
                model.refreshPet();
                model.extendOutput(closingLine(result));
            };
        } catch (const TarvikShellError& failure) {
            return [text = failureLine(failure)](TarvikMacModel& model) {
                model.running = std::nullopt;
                model.refreshPet();
                model.extendOutput(text);
            };
        }
    });
}

std::string TarvikMacModel::closingLine(const TarvikCommandResult& result)
{
    const auto seconds = std::to_string(static_cast<long long>(result.duration));
    if (!result.succeeded())
        return "\n✕ exit " + std::to_string(result.exitCode) + " after " + seconds + "s";
    return "\n✓ finished in " + seconds + "s";
}

std::string TarvikMacModel::failureLine(const TarvikShellError& failure)
{
    return "\n✕ " + std::string(tarvik::rawName(failure.kind)) + "(\"" + failure.text + "\")";
}

// The console's line index, beside the writes of `output` that keep it in step.
void TarvikConsoleLines::reset(std::string_view text)
{
    m_starts.assign(1, 0);
    m_shift = 0;
    append(text, text.size());
}

void TarvikConsoleLines::append(std::string_view text, std::size_t added)
{
    const std::size_t from = text.size() - added;
    for (std::size_t end = text.find('\n', from); end != std::string_view::npos; end = text.find('\n', end + 1))
        m_starts.push_back(m_shift + end + 1);
}

void TarvikConsoleLines::replaceFront(std::size_t cut, std::string_view note)
{
    // Lines that began inside the cut are gone; the one the cut fell in keeps its remaining bytes,
    // now right after the note. Positions are unsigned and only their differences count, so the
    // shift may wrap.
    while (!m_starts.empty() && offset(0) <= cut)
        m_starts.pop_front();
    m_shift += cut - note.size();
    std::deque<std::uint64_t> front{m_shift};
    for (std::size_t end = note.find('\n'); end != std::string_view::npos; end = note.find('\n', end + 1))
        front.push_back(m_shift + end + 1);
    m_starts.insert(m_starts.begin(), front.begin(), front.end());
}

std::string_view TarvikConsoleLines::line(std::string_view text, std::size_t index) const
{
    const std::size_t start = offset(index);
    const std::size_t end = index + 1 < m_starts.size() ? offset(index + 1) - 1 : text.size();
    return text.substr(start, end - start);
}

void TarvikMacModel::appendOutput(std::string_view chunk)
{
    m_outputLinesKept = true;
    output.mutate([&](std::string& text) {
        text.append(chunk);
        m_outputLines.append(text, chunk.size());
        const std::size_t body = text.starts_with(consoleDropNote) ? consoleDropNote.size() : 0;
        if (text.size() - body <= consoleKept)
            return;
        // Cut at the start of a character, so that the kept text stays valid UTF-8.
        std::size_t cut = text.size() - consoleKept;
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            ++cut;
        text.replace(0, cut, consoleDropNote);
        m_outputLines.replaceFront(cut, consoleDropNote);
    });
}

void TarvikMacModel::extendOutput(std::string_view text)
{
    m_outputLinesKept = true;
    output.mutate([&](std::string& current) {
        current += text;
        m_outputLines.append(current, text.size());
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

std::shared_ptr<const TarvikBrain> TarvikMacModel::sharedBrain() const
{
    const auto& current = brain.get();
    if (!m_sharedBrain && current)
        m_sharedBrain = std::make_shared<const TarvikBrain>(*current);
    return m_sharedBrain;
}

std::shared_ptr<const std::vector<TarvikSnapshot>> TarvikMacModel::sharedSnapshots() const
{
    const auto& current = snapshots.get();
    if (!m_sharedSnapshots)
        m_sharedSnapshots = std::make_shared<const std::vector<TarvikSnapshot>>(current);
    return m_sharedSnapshots;
}

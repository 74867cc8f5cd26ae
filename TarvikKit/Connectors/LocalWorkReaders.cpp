/*
 * Lists the work two tools have left on disk by walking their storage folders below a given home.
 * Both readers go the same way: a missing root folder means not installed, a root that cannot be
 * listed or opened means unreadable, and otherwise each entry becomes a project or is skipped
 * before the list is sorted newest first. Names come from listing paths, but contents are read
 * through descriptors opened relative to their folder, so that where a file really lies is checked
 * after it is open. No state is kept between calls.
 */
#include "TarvikKit/Connectors/LocalWorkReaders.hpp"

#include "TarvikPlatform/Beneath.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UniqueFd.hpp"
#include "TarvikPlatform/Url.hpp"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view claudeCodeUnreadable = "ViruviRedaro does not have permission to read ~/.claude/projects.";
constexpr std::string_view cursorUnreadable =
    "ViruviRedaro does not have permission to read Cursor's workspace storage.";
constexpr std::string_view cursorChatsElsewhere =
    "Cursor keeps this workspace's chats in its own database. ViruviRedaro reads the folder, not the conversation.";
// A workspace file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t workspaceFileLimit = 1 << 20;

struct ListedEntry {
    fs::path path;
    std::optional<tarvik::Date> modified;
};

std::optional<tarvik::Date> modificationDate(const fs::path& path)
{
    // `stat` follows a link, so a linked entry gets the date of what it points to. Seconds and
    // nanoseconds are joined into one number: 10 s and 500,000,000 ns give 10.5.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return tarvik::Date::fromUnix(static_cast<double>(status.st_mtim.tv_sec) +
                                  static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

// A link is followed only where it ends inside `folder`: the tools' folders are outside input, and
// a link in them could name anything on this computer.
bool staysInside(const fs::path& entry, const fs::path& folder)
{
    std::error_code error;
    // An entry that is no link lies in the folder itself, so it passes unless its status could not
    // be read.
    if (!fs::is_symlink(fs::symlink_status(entry, error)))
        return !error;
    // Both sides are made canonical, since `folder` may itself be reached through a link and would
    // then not match the resolved target.
    const fs::path target = fs::canonical(entry, error);
    if (error)
        return false;
    const fs::path root = fs::canonical(folder, error);
    if (error)
        return false;
    // Compares whole path components, not characters: for the root `/h/projects`, `/h/projects/a`
    // passes and `/h/projects-old/a` does not. A link to the root itself is refused too, as
    // nothing of the target is left after it.
    const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return rootEnd == root.end() && targetAt != target.end();
}

// The visible entries of `folder`, by name; nothing when it cannot be listed.
std::optional<std::vector<ListedEntry>> visibleEntries(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return std::nullopt;
    std::vector<ListedEntry> listed;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error)
            return std::nullopt;
        const fs::path& path = entries->path();
        if (path.filename().string().starts_with('.') || !staysInside(path, folder))
            continue;
        listed.push_back({path, modificationDate(path)});
    }
    // Directory order is unspecified; sorting by name makes the result repeatable and settles ties
    // in `sortNewestFirst`, which keeps the order it is given.
    std::ranges::sort(listed, {}, [](const ListedEntry& entry) { return entry.path.filename().string(); });
    return listed;
}

// Newest first; undated ones last; ties keep their order.
template <class Record>
void sortNewestFirst(std::vector<Record>& records)
{
    std::ranges::stable_sort(records, [](const Record& a, const Record& b) {
        return a.lastActive.value_or(tarvik::Date{-1e300}) > b.lastActive.value_or(tarvik::Date{-1e300});
    });
}

bool isFolderAt(const fs::path& path)
{
    // With an error code the check does not throw; a path that cannot be examined counts as no
    // folder.
    std::error_code error;
    return fs::is_directory(path, error);
}

bool pathExists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// Where an open descriptor really is, as the kernel keeps it.
std::optional<fs::path> openedPath(int descriptor)
{
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
    if (error)
        return std::nullopt;
    return path;
}

// `name` in the folder `folder` refers to, opened once with `flags` (a link followed), and kept
// only where what was opened lies inside that folder. The descriptor is judged, not the name, so
// an entry swapped for a link to somewhere else after the folder was listed is never read.
tarvik::UniqueFd openInside(int folder, const fs::path& name, int flags)
{
    tarvik::UniqueFd opened(::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NOCTTY));
    if (!opened)
        return opened;
    // Both paths are asked for after the open, so they describe the objects held, whatever the
    // names have come to mean since. If either is unknown, the entry is refused.
    const auto root = openedPath(folder);
    const auto found = openedPath(opened.get());
    if (!root || !found)
        return tarvik::UniqueFd();
    const auto [rootEnd, foundAt] = std::mismatch(root->begin(), root->end(), found->begin(), found->end());
    if (rootEnd != root->end() || foundAt == found->end())
        return tarvik::UniqueFd();
    return opened;
}

// At most `limit` bytes from the start of the regular file `name` in `folder` (see openInside);
// nothing when it cannot be opened or read.
std::optional<std::string> fileHead(int folder, const fs::path& name, std::size_t limit)
{
    // `O_NONBLOCK` lets the open of a named pipe with no writer return at once instead of waiting;
    // the `fstat` check below then turns it away.
    const tarvik::UniqueFd file = openInside(folder, name, O_RDONLY | O_NONBLOCK);
    if (!file)
        return std::nullopt;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    std::string bytes(limit, '\0');
    std::size_t filled = 0;
    // One `read` may give fewer bytes than asked for, so it is repeated until the limit or the end
    // of the file; a call interrupted by a signal is tried again.
    while (filled < limit) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, limit - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

// The folder `name` in `folder`, opened to read inside in turn.
tarvik::UniqueFd folderInside(int folder, const fs::path& name)
{
    return openInside(folder, name, O_RDONLY | O_DIRECTORY);
}

std::optional<std::string> titleIn(std::string_view bytes)
{
    if (bytes.empty() || !tarvik::text::isValidUtf8(bytes))
        return std::nullopt;
    // The first non-empty generated title is only a fallback: the scan goes on, and a
    // `customTitle` found later still wins and returns at once.
    std::optional<std::string> generated;
    for (const auto line : tarvik::text::splitDroppingEmpty(bytes, '\n')) {
        // Only a line naming a title can hold one: its key is written out, unless escaped. Most
        // lines are turns, and reading each as JSON would cost more than the rest together.
        if (line.find("Title\"") == std::string_view::npos && line.find("\\u") == std::string_view::npos)
            continue;
        const auto object = tarvik::json::parseOrNothing(line);
        // Skips what does not parse, such as a last line cut short by the byte limit.
        if (!object || !object->is_object())
            continue;
        if (const auto custom = object->find("customTitle");
            custom != object->end() && custom->is_string() && !custom->get<std::string>().empty())
            return custom->get<std::string>();
        if (const auto ai = object->find("aiTitle");
            !generated && ai != object->end() && ai->is_string() && !ai->get<std::string>().empty())
            generated = ai->get<std::string>();
    }
    return generated;
}

} // namespace

namespace TarvikClaudeCodeReader {

std::optional<std::string> resolvePath(std::string_view folderName)
{
    std::string_view stripped = folderName;
    while (stripped.starts_with('-'))
        stripped.remove_prefix(1);
    while (stripped.ends_with('-'))
        stripped.remove_suffix(1);
    // A name of dashes alone names no folder, not the root.
    if (stripped.empty())
        return std::nullopt;
    std::string simple = "/" + std::string(stripped);
    std::ranges::replace(simple, '-', '/');
    if (pathExists(simple))
        return simple;

    const auto parts = tarvik::text::splitDroppingEmpty(folderName, '-');
    if (parts.empty())
        return std::nullopt;
    // Walks down from the root, matching parts against what exists. For `-home-me-my-app`, where
    // `/home/me/my/app` is missing, `home` and `me` are taken one at a time after the longer runs
    // fail, then `my-app` matches as a run of two, giving `/home/me/my-app`.
    fs::path current = "/";
    std::size_t next = 0;
    while (next < parts.size()) {
        bool advanced = false;
        // The longest run of parts that names something wins: a folder's own name may hold "-".
        for (std::size_t run = parts.size() - next; run >= 1 && !advanced; --run) {
            std::string component(parts[next]);
            for (std::size_t i = next + 1; i < next + run; ++i)
                component += "-" + std::string(parts[i]);
            if (const fs::path candidate = current / component; pathExists(candidate)) {
                current = candidate;
                next += run;
                advanced = true;
            }
        }
        // A run once taken is not given back, so a part that matches nothing ends the search;
        // otherwise `next` has grown, which is what makes the outer loop finish.
        if (!advanced)
            return std::nullopt;
    }
    return current.string();
}

std::optional<std::string> title(const fs::path& sessionFile, std::size_t limit)
{
    const tarvik::UniqueFd folder = tarvik::openFolder(sessionFile.parent_path());
    if (!folder)
        return std::nullopt;
    const auto bytes = fileHead(folder.get(), sessionFile.filename(), limit);
    return bytes ? titleIn(*bytes) : std::nullopt;
}

TarvikIntegrationReading read(const fs::path& home)
{
    const fs::path root = home / ".claude" / "projects";
    if (!isFolderAt(root))
        return TarvikIntegrationReading::notInstalled();
    const auto folders = visibleEntries(root);
    if (!folders)
        return TarvikIntegrationReading::unreadableBecause(std::string(claudeCodeUnreadable));

    const tarvik::UniqueFd rootFolder = tarvik::openFolder(root);
    if (!rootFolder)
        return TarvikIntegrationReading::unreadableBecause(std::string(claudeCodeUnreadable));

    std::vector<TarvikIntegrationProject> projects;
    for (const ListedEntry& folder : *folders) {
        if (!isFolderAt(folder.path))
            continue;
        const std::string folderName = folder.path.filename().string();
        const auto resolved = resolvePath(folderName);
        // This may hold nothing; the chats are then still listed, each titled with its file's
        // stem.
        const tarvik::UniqueFd projectFolder = folderInside(rootFolder.get(), folderName);
        std::vector<TarvikIntegrationChat> chats;
        // `value_or` on a temporary returns the list by value, which the loop keeps alive until it
        // ends.
        for (const ListedEntry& file : visibleEntries(folder.path).value_or(std::vector<ListedEntry>{})) {
            if (file.path.extension() != ".jsonl")
                continue;
            const std::string stem = file.path.stem().string();
            const auto bytes = projectFolder ? fileHead(projectFolder.get(), file.path.filename(), titleLimit)
                                             : std::nullopt;
            chats.push_back(
                {stem, (bytes ? titleIn(*bytes) : std::nullopt).value_or(stem), file.modified, file.path.string()});
        }
        sortNewestFirst(chats);
        const std::string name = resolved ? fs::path(*resolved).filename().string() : folderName;
        // Taken before `chats` is moved away below; after the sort the front is the newest, or
        // undated if no chat has a date.
        const auto lastActive = chats.empty() ? std::nullopt : chats.front().lastActive;
        projects.push_back({folderName, name, resolved, std::move(chats), lastActive, std::nullopt});
    }
    sortNewestFirst(projects);
    return TarvikIntegrationReading::read(std::move(projects));
}

} // namespace TarvikClaudeCodeReader

namespace TarvikCursorReader {

TarvikIntegrationReading read(const fs::path& home)
{
    const fs::path root = home / ".config" / "Cursor" / "User" / "workspaceStorage";
    if (!isFolderAt(root))
        return TarvikIntegrationReading::notInstalled();
    const auto workspaces = visibleEntries(root);
    if (!workspaces)
        return TarvikIntegrationReading::unreadableBecause(std::string(cursorUnreadable));

    const tarvik::UniqueFd rootFolder = tarvik::openFolder(root);
    if (!rootFolder)
        return TarvikIntegrationReading::unreadableBecause(std::string(cursorUnreadable));

    std::vector<TarvikIntegrationProject> projects;
    for (const ListedEntry& workspace : *workspaces) {
        // Opening with `O_DIRECTORY` fails for a plain file, so loose files in the storage are
        // skipped here.
        const tarvik::UniqueFd workspaceFolder = folderInside(rootFolder.get(), workspace.path.filename());
        if (!workspaceFolder)
            continue;
        // Asks for one byte over the limit to tell a file of exactly 1,048,576 bytes, which is
        // accepted, from a longer one, which would look the same if cut at the limit.
        const auto bytes = fileHead(workspaceFolder.get(), "workspace.json", workspaceFileLimit + 1);
        if (!bytes || bytes->size() > workspaceFileLimit)
            continue;
        const auto object = tarvik::json::parseOrNothing(*bytes);
        if (!object || !object->is_object())
            continue;
        const auto folder = object->find("folder");
        if (folder == object->end() || !folder->is_string())
            continue;
        const auto address = tarvik::Url::parse(folder->get<std::string>());
        // Only local folders count; the scheme is lower-cased first, so `FILE:` is accepted as
        // well.
        if (!address || tarvik::text::lowercased(address->scheme()) != "file")
            continue;
        // Turns an address path such as `/home/me/my%20app` into `/home/me/my app`, the form the
        // disk is asked for.
        const auto decoded = tarvik::percentDecoded(address->path());
        if (!decoded)
            continue;
        // A path ending in a slash has an empty last component, so `/home/me/app/` takes its name
        // `app` from the parent path.
        std::string name = fs::path(*decoded).filename().string();
        if (name.empty())
            name = fs::path(*decoded).parent_path().filename().string();
        // A folder that is gone keeps its entry but gets no path, so `isOpenable()` is false. The
        // date is that of the storage folder, not of the project.
        projects.push_back({workspace.path.filename().string(),
                            std::move(name),
                            pathExists(*decoded) ? std::optional(*decoded) : std::nullopt,
                            {},
                            workspace.modified,
                            std::string(cursorChatsElsewhere)});
    }
    sortNewestFirst(projects);
    return TarvikIntegrationReading::read(std::move(projects));
}

} // namespace TarvikCursorReader

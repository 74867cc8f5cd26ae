/*
 * Puts processes into Linux control groups with bounds on their number and memory, and freezes,
 * ends and lists them as one. The constructor finds this process's own groups, makes a folder
 * family/name beneath them and opens descriptors through which processes can be added. The unified
 * hierarchy comes first, and older ones serve for bounds it does not take. Later operations act on
 * the first folder made, through the kernel's control and event files where available and through
 * signals elsewhere. The destructor ends the members before removing the folders, since a group in
 * use cannot be removed.
 */
#include "TarvikPlatform/ControlGroup.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

namespace tarvik {
namespace fs = std::filesystem;
namespace {

// How long ending or freezing a group may take before it is given up on: a member in an
// uninterruptible wait (a hung network file system) can delay both without bound.
constexpr auto settleLimit = std::chrono::seconds(10);

// Where this process's own groups are, in each hierarchy of interest.
struct Hierarchies {
    fs::path unified;
    fs::path processes; // the older "pids" hierarchy
    fs::path memory;    // the older "memory" hierarchy
};

std::vector<std::string> splitOn(const std::string& text, char separator)
{
    // Empty text gives no parts at all, which is how findHierarchies() recognises the unified
    // hierarchy's entry.
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

// The folder of this process's own group: the hierarchy's mount point joined with the group's path
// below the part of the hierarchy that is mounted there.
fs::path ownFolder(const fs::path& mountPoint, const std::string& mountRoot, std::string groupPath)
{
    // With "/box" mounted at "/sys/fs/cgroup", the group "/box/app" becomes "/sys/fs/cgroup/app".
    if (mountRoot != "/" && groupPath.starts_with(mountRoot))
        groupPath = groupPath.substr(mountRoot.size());
    // The leading "/" has to go, or joining would discard the mount point.
    return mountPoint / fs::path(groupPath).relative_path();
}

Hierarchies findHierarchies()
{
    // Group paths by hierarchy: "" for the unified one, else the controller names.
    std::vector<std::pair<std::vector<std::string>, std::string>> groups;
    std::ifstream cgroupFile("/proc/self/cgroup");
    for (std::string line; std::getline(cgroupFile, line);) {
        // Lines look like "4:memory:/app" or "0::/app"; just the first two colons separate, as a
        // path may hold more.
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        groups.emplace_back(splitOn(line.substr(first + 1, second - first - 1), ','), line.substr(second + 1));
    }
    const auto groupOf = [&](const std::string& controller) -> std::optional<std::string> {
        for (const auto& [controllers, path] : groups) {
            if (controller.empty() ? controllers.empty()
                                   : std::find(controllers.begin(), controllers.end(), controller) != controllers.end())
                return path;
        }
        return std::nullopt;
    };

    Hierarchies found;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        const auto fields = splitOn(line, ' ');
        // The number of optional fields before the dash varies, so the type, source and options
        // are located from it.
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || dash + 3 > fields.end())
            continue;
        const std::string& type = *(dash + 1);
        const std::string& root = fields[3];
        const fs::path mountPoint = fields[4];
        if (type == "cgroup2" && found.unified.empty()) {
            if (const auto path = groupOf(""))
                found.unified = ownFolder(mountPoint, root, *path);
        } else if (type == "cgroup") {
            const auto options = splitOn(*(dash + 3), ',');
            for (auto [controller, folder] :
                 {std::pair{"pids", &found.processes}, std::pair{"memory", &found.memory}}) {
                if (folder->empty() && std::find(options.begin(), options.end(), controller) != options.end()) {
                    if (const auto path = groupOf(controller))
                        *folder = ownFolder(mountPoint, root, *path);
                }
            }
        }
    }
    return found;
}

bool writeText(const fs::path& file, const std::string& text)
{
    // Opened without O_CREAT, so a control file the kernel does not offer makes this false. The
    // value goes in one write, and a short one counts as failure.
    const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    return fd && ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::string readText(const fs::path& file)
{
    std::ifstream stream(file);
    return {std::istreambuf_iterator<char>(stream), {}};
}

bool makeFolder(const fs::path& folder)
{
    // An existing folder counts as made, so several groups can share a family, and a name in use
    // is taken up again.
    return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

// A folder that is missing or unreadable gives the same empty list as a group without members.
std::vector<int> membersOf(const fs::path& folder)
{
    std::vector<int> members;
    std::istringstream list(readText(folder / "cgroup.procs"));
    for (int pid = 0; list >> pid;)
        members.push_back(pid);
    return members;
}

// Sends `signal` to every member until a pass finds none it has not signalled yet, so that a
// process forked during a pass is caught by the next.
void signalMembers(const fs::path& folder, int signal)
{
    std::set<int> signalled;
    for (bool more = true; more;) {
        more = false;
        for (const int pid : membersOf(folder)) {
            // A signalled process may stay listed while it dies; its id in the set keeps it from
            // prolonging the loop.
            if (signalled.insert(pid).second) {
                ::kill(pid, signal);
                more = true;
            }
        }
    }
}

// Whether the key of a group's events file has this value now.
bool eventIs(int events, const char* key, char value)
{
    char buffer[256];
    // Reading at offset 0 fetches the current state each time without moving the descriptor's
    // position.
    const ssize_t count = ::pread(events, buffer, sizeof buffer - 1, 0);
    if (count <= 0)
        return false;
    buffer[count] = '\0';
    const std::string text(buffer);
    // In "populated 1" the character after the key and its space is compared, so this suits values
    // of one character.
    const auto at = text.find(std::string(key) + " ");
    return at != std::string::npos && at + std::strlen(key) + 1 < text.size() &&
           text[at + std::strlen(key) + 1] == value;
}

// Ends every process of the group at `folder` (in the unified hierarchy when `unified`) and waits
// until it is empty.
void endMembers(const fs::path& folder, bool unified)
{
    // At the limit the function returns without telling whether members are left.
    const auto deadline = std::chrono::steady_clock::now() + settleLimit;
    if (unified && writeText(folder / "cgroup.kill", "1")) {
        const UniqueFd events(::open((folder / "cgroup.events").c_str(), O_RDONLY | O_CLOEXEC));
        while (events && !eventIs(events.get(), "populated", '0') && std::chrono::steady_clock::now() < deadline) {
            pollfd changed{events.get(), POLLPRI, 0};
            ::poll(&changed, 1, 100);
        }
        return;
    }
    // Without the kill switch: signals until the list is empty. The members are signalled, not
    // waited for, so the list is read again after a moment.
    while (!membersOf(folder).empty() && std::chrono::steady_clock::now() < deadline) {
        signalMembers(folder, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

ControlGroup::ControlGroup(const std::string& family, const std::string& name, const Bounds& bounds)
{
    const Hierarchies hierarchies = findHierarchies();
    if (!hierarchies.unified.empty()) {
        const fs::path familyFolder = hierarchies.unified / family;
        const fs::path folder = familyFolder / name;
        if (makeFolder(familyFolder)) {
            // Bounds in the unified hierarchy need their controllers handed down to the group.
            const std::string available = readText(hierarchies.unified / "cgroup.controllers");
            for (const char* controller : {"pids", "memory"}) {
                if (available.find(controller) == std::string::npos)
                    continue;
                // A group can hand down just the controllers its parent hands to it, so the order
                // is from the top. A refused write is passed over, as writing the bound itself
                // further on tells whether the controller arrived.
                writeText(hierarchies.unified / "cgroup.subtree_control", std::string("+") + controller);
                writeText(familyFolder / "cgroup.subtree_control", std::string("+") + controller);
            }
            if (makeFolder(folder)) {
                m_unified = folder;
                m_folders.push_back(folder);
                if (bounds.processes)
                    m_boundsProcesses = writeText(folder / "pids.max", std::to_string(*bounds.processes));
                if (bounds.memoryBytes) {
                    m_boundsMemory = writeText(folder / "memory.max", std::to_string(*bounds.memoryBytes));
                    // Swap would let the group go past its bound.
                    if (m_boundsMemory)
                        writeText(folder / "memory.swap.max", "0");
                }
            }
        }
    }
    const auto olderGroup = [&](const fs::path& hierarchy, const char* file, std::uint64_t bound) {
        const fs::path familyFolder = hierarchy / family;
        const fs::path folder = familyFolder / name;
        if (hierarchy.empty() || !makeFolder(familyFolder) || !makeFolder(folder))
            return false;
        // Recorded even if the bound is then refused, so that the group is still joined and
        // removed with the rest.
        m_folders.push_back(folder);
        return writeText(folder / file, std::to_string(bound));
    };
    if (bounds.processes && !m_boundsProcesses)
        m_boundsProcesses = olderGroup(hierarchies.processes, "pids.max", *bounds.processes);
    if (bounds.memoryBytes && !m_boundsMemory) {
        m_boundsMemory = olderGroup(hierarchies.memory, "memory.limit_in_bytes", *bounds.memoryBytes);
        // The last folder is the one olderGroup() has just added. This limit counts memory and
        // swap together, so the same number leaves no room for swap. It comes second because the
        // kernel refuses one below the memory limit.
        if (m_boundsMemory && fs::exists(m_folders.back() / "memory.memsw.limit_in_bytes"))
            writeText(m_folders.back() / "memory.memsw.limit_in_bytes", std::to_string(*bounds.memoryBytes));
    }
    // A bound that could not be set is no error here; m_boundsProcesses and m_boundsMemory keep
    // which ones hold.
    if (m_folders.empty())
        throw std::system_error(EACCES, std::generic_category(), "no control group can be made here");

    for (const fs::path& folder : m_folders) {
        UniqueFd join(::open((folder / "cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC));
        if (!join) {
            // Saved before rmdir can overwrite errno. The folders go here because the destructor
            // does not run when a constructor throws.
            const int error = errno;
            for (auto made = m_folders.rbegin(); made != m_folders.rend(); ++made)
                ::rmdir(made->c_str());
            throw std::system_error(error, std::generic_category(), "cannot join " + folder.string());
        }
        // Taken before the move, after which join no longer holds the descriptor.
        m_joinDescriptorNumbers.push_back(join.get());
        m_joinDescriptors.push_back(std::move(join));
    }
    if (!m_unified.empty())
        m_events = UniqueFd(::open((m_unified / "cgroup.events").c_str(), O_RDONLY | O_CLOEXEC));
}

ControlGroup::~ControlGroup()
{
    kill();
    for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder) {
        // A member the kill could not end yet keeps its older-hierarchy group busy for a moment.
        endMembers(*folder, *folder == m_unified);
        ::rmdir(folder->c_str());
    }
}

void ControlGroup::waitForEvent(const char* key, char value) const
{
    // Gives up silently at the limit, and returns at once without an events file, so callers
    // cannot take the state as reached.
    const auto deadline = std::chrono::steady_clock::now() + settleLimit;
    while (m_events && !eventIs(m_events.get(), key, value) && std::chrono::steady_clock::now() < deadline) {
        pollfd changed{m_events.get(), POLLPRI, 0};
        ::poll(&changed, 1, 100);
    }
}

void ControlGroup::freeze() const
{
    if (!freezes()) {
        signalMembers(m_folders.front(), SIGSTOP);
        return;
    }
    // The write just asks for the freeze; members stop a little later, hence the wait.
    writeText(m_unified / "cgroup.freeze", "1");
    waitForEvent("frozen", '1');
}

void ControlGroup::thaw() const
{
    if (!freezes()) {
        signalMembers(m_folders.front(), SIGCONT);
        return;
    }
    writeText(m_unified / "cgroup.freeze", "0");
    waitForEvent("frozen", '0');
}

bool ControlGroup::frozen() const
{
    // Reads the kernel's own freeze state, so members stopped by SIGSTOP do not count as frozen.
    return m_events && frozenAt(m_events.get());
}

UniqueFd ControlGroup::watchFreezing() const
{
    if (!freezes())
        return {};
    // A separate open tracks what it has read on its own, so waitForEvent() reading m_events does
    // not use up a change meant for the watcher.
    return UniqueFd(::open((m_unified / "cgroup.events").c_str(), O_RDONLY | O_CLOEXEC));
}

bool ControlGroup::frozenAt(int watch)
{
    return eventIs(watch, "frozen", '1');
}

void ControlGroup::kill() const
{
    // The constructor throws when it made no folder, so there is a first one; it is the unified
    // group wherever that could be made.
    endMembers(m_folders.front(), m_folders.front() == m_unified);
}

bool ControlGroup::empty() const
{
    return members().empty();
}

std::vector<int> ControlGroup::members() const
{
    return membersOf(m_folders.front());
}

void ControlGroup::removeFamily(const std::string& family)
{
    const Hierarchies hierarchies = findHierarchies();
    for (const fs::path& hierarchy : {hierarchies.unified, hierarchies.processes, hierarchies.memory}) {
        if (hierarchy.empty())
            continue;
        const fs::path familyFolder = hierarchy / family;
        std::error_code error;
        // With the error argument, a missing family folder gives an empty loop.
        for (const auto& entry : fs::directory_iterator(familyFolder, error)) {
            if (!entry.is_directory(error))
                continue;
            // Applies to groups that a ControlGroup object still holds too. Members go first, then
            // the group, then the family, since the kernel refuses to remove a group that has
            // members or child groups.
            endMembers(entry.path(), hierarchy == hierarchies.unified);
            ::rmdir(entry.path().c_str());
        }
        ::rmdir(familyFolder.c_str());
    }
}

} // namespace tarvik

#include "TarvikMacApp/AgentTools/MacHere.hpp"

#include "TarvikEngine/Git.hpp"
#include "TarvikEngine/Workspace.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Sandbox.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UniqueFd.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sched.h>
#include <stdexcept>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
namespace text = tarvik::text;

namespace {

constexpr std::string_view hereStoppedSentence =
    "Stopped after 300 seconds. The command was still running — it may have been waiting for something to be "
    "typed, which cannot happen here.";

constexpr std::string_view hereCutSentence =
    "The output was cut: the command left something running in the background, which was stopped when the command "
    "ended.";

std::map<std::string, std::string> hereEnvironment()
{
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view variable(*entry);
        const auto equals = variable.find('=');
        if (equals != std::string_view::npos && equals > 0)
            environment.emplace(variable.substr(0, equals), variable.substr(equals + 1));
    }
    return environment;
}

fs::path herePersonHome()
{
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : tarvik::folders::home();
}

// The cache mounted at ~/.cache inside the boundary: this application's own, never the person's.
fs::path hereSandboxCache()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const fs::path root = cache && fs::path(cache).is_absolute() ? fs::path(cache) : tarvik::folders::home() / ".cache";
    return root / "ViruviRedaro" / "commands";
}

std::optional<fs::path> hereBubblewrap()
{
    const char* path = std::getenv("PATH");
    return tarvik::Process::locate("bwrap", path ? path : "/usr/bin:/bin", {});
}

// When this application runs as root, commands inside the boundary run as this host account of
// its own, so that nothing root owns is theirs (the cloud computers' accounts start at 110000).
constexpr uid_t hereSandboxAccount = 120000;
// Bounds per command: tasks (a fork bomb stops here, far below the machine's pid_max), the data
// each process may map, and the private home and /tmp, which live in memory.
constexpr unsigned hereProcessLimit = 256;
constexpr std::uint64_t hereDataLimit = std::uint64_t{1} << 30;
constexpr std::uint64_t hereHomeBytes = std::uint64_t{256} << 20;
constexpr std::uint64_t hereTemporaryBytes = std::uint64_t{512} << 20;

// Harmless configuration from the person's home, read-only in the private one.
constexpr std::string_view hereHomeConfiguration[] = {".gitconfig", ".config/git/config", ".config/git/ignore",
                                                      ".config/git/attributes"};
// What a shell reads at its next start: written inside, it would run later with full rights.
constexpr std::string_view hereStartupFiles[] = {".profile", ".bash_profile", ".bash_login", ".bashrc", ".bash_logout",
                                                 ".zshenv",  ".zprofile",     ".zshrc",      ".zlogin", ".zlogout",
                                                 ".kshrc",   ".mkshrc",       ".cshrc",      ".tcshrc"};

bool hereIsRoot()
{
    return ::geteuid() == 0;
}

// The user inside the boundary: never root, even when the application runs as root.
std::pair<unsigned, unsigned> hereInsideIdentity()
{
    if (hereIsRoot())
        return {65534, 65534};
    return {::getuid(), ::getgid()};
}

// Where the pieces of the host the sandbox works on are seen from when bubblewrap starts. As
// root, bubblewrap runs as the sandbox's own account, which may not even pass through the
// person's home, so the child first gathers them, in a mount namespace of its own, under a
// fresh folder (the chosen folder through an ID mapping that makes it the account's own).
class HereStage {
public:
    static constexpr std::string_view root = "/tmp";

    explicit HereStage(bool staged) : m_staged(staged) {}

    // The path bubblewrap binds `hostPath` from; `idMapped` marks the folder the sandbox writes.
    fs::path add(const fs::path& hostPath, bool idMapped = false)
    {
        if (!m_staged)
            return hostPath;
        const fs::path stagePath = fs::path(root) / std::to_string(m_binds.size());
        std::error_code error;
        m_binds.push_back({hostPath.string(), stagePath.string(), fs::is_directory(hostPath, error), idMapped});
        return stagePath;
    }

    // Preparations in this process: the ID mappings, to be handed to the child as `descriptors`
    // from `firstDescriptor` on.
    void prepare(int firstDescriptor);
    const std::vector<tarvik::UniqueFd>& mappings() const { return m_mappings; }
    // The child's part, after the fork: async-signal-safe calls only.
    int enter() const;

    bool staged() const { return m_staged; }

private:
    struct Bind {
        std::string from;
        std::string to;
        bool folder;
        bool idMapped;
    };
    bool m_staged;
    std::vector<Bind> m_binds;
    std::vector<tarvik::UniqueFd> m_mappings; // one per ID-mapped bind, in order
    int m_firstDescriptor = -1;
    // Filled in the child, which may not allocate.
    mutable std::vector<int> m_trees;
};

[[noreturn]] void hereFail(const std::string& what)
{
    throw std::runtime_error("The boundary for commands could not be put up (" + what + ": " + std::strerror(errno) +
                             ").");
}

// A user namespace whose only mapping turns the owner of `folder` into the sandbox's account:
// through it, the sandbox sees the folder as its own and what it makes there belongs to the owner.
tarvik::UniqueFd hereIdMapping(const fs::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        hereFail("folder");
    int held[2];
    if (::pipe2(held, O_CLOEXEC) != 0)
        hereFail("pipe");
    tarvik::UniqueFd holdRead(held[0]), holdWrite(held[1]);
    // A child in a new user namespace, kept alive until its namespace is opened.
    const long child = ::syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::close(held[1]);
        char byte;
        [[maybe_unused]] auto got = ::read(held[0], &byte, 1);
        ::_exit(0);
    }
    if (child < 0)
        hereFail("user namespace");
    holdRead.reset();
    const std::string proc = "/proc/" + std::to_string(child) + "/";
    const std::string account = std::to_string(hereSandboxAccount);
    auto writeMap = [&](const char* name, unsigned owner) {
        const tarvik::UniqueFd map(::open((proc + name).c_str(), O_WRONLY | O_CLOEXEC));
        const std::string line = std::to_string(owner) + " " + account + " 1\n";
        return map && ::write(map.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
    };
    const bool mapped = writeMap("uid_map", info.st_uid) && writeMap("gid_map", info.st_gid);
    tarvik::UniqueFd mapping(mapped ? ::open((proc + "ns/user").c_str(), O_RDONLY | O_CLOEXEC) : -1);
    const int error = errno;
    holdWrite.reset();
    ::waitpid(static_cast<pid_t>(child), nullptr, 0);
    errno = error;
    if (!mapping)
        hereFail("ID mapping");
    return mapping;
}

void HereStage::prepare(int firstDescriptor)
{
    m_firstDescriptor = firstDescriptor;
    m_trees.assign(m_binds.size(), -1);
    for (const auto& bind : m_binds) {
        if (bind.idMapped)
            m_mappings.push_back(hereIdMapping(bind.from));
    }
}

int HereStage::enter() const
{
    if (!m_staged)
        return 0;
    // Nothing done here reaches the host's mounts. Every piece is taken before the stage covers
    // its folder, which may hold them.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return errno;
    int mapping = m_firstDescriptor;
    for (std::size_t index = 0; index < m_binds.size(); ++index) {
        const Bind& bind = m_binds[index];
        const int tree = ::open_tree(AT_FDCWD, bind.from.c_str(), OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC);
        if (tree < 0)
            return errno;
        m_trees[index] = tree;
        if (bind.idMapped) {
            mount_attr attributes{};
            attributes.attr_set = MOUNT_ATTR_IDMAP;
            attributes.userns_fd = static_cast<std::uint64_t>(mapping++);
            if (::mount_setattr(tree, "", AT_EMPTY_PATH, &attributes, sizeof attributes) != 0)
                return errno;
        }
    }
    if (::mount("tarvik-stage", root.data(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        return errno;
    for (std::size_t index = 0; index < m_binds.size(); ++index) {
        const Bind& bind = m_binds[index];
        const int made = bind.folder ? ::mkdir(bind.to.c_str(), 0755)
                                     : ::close(::open(bind.to.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        if (made != 0 || ::move_mount(m_trees[index], "", AT_FDCWD, bind.to.c_str(), MOVE_MOUNT_F_EMPTY_PATH) != 0)
            return errno;
        ::close(m_trees[index]);
    }
    // The mappings stay out of the sandbox.
    if (mapping > m_firstDescriptor)
        ::close_range(static_cast<unsigned>(m_firstDescriptor), static_cast<unsigned>(mapping - 1), 0);
    const gid_t group = hereSandboxAccount;
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, group, group, group) != 0 ||
        ::syscall(SYS_setresuid, hereSandboxAccount, hereSandboxAccount, hereSandboxAccount) != 0)
        return errno;
    return 0;
}

// The bubblewrap arguments for `folder`, with the host's pieces seen through `stage`.
std::vector<std::string> hereSandboxArguments(const fs::path& bubblewrap, const fs::path& folder,
                                              const std::vector<std::string>& command, HereStage& stage,
                                              TarvikMacHere::FolderAccess access,
                                              const std::vector<TarvikGit::StateEntry>& gitState)
{
    const bool wholeRepository = !gitState.empty() && gitState.front().path == folder;
    const std::string bind = access == TarvikMacHere::FolderAccess::writable && !wholeRepository ? "--bind"
                                                                                                 : "--ro-bind";
    const auto [uid, gid] = hereInsideIdentity();
    std::vector<std::string> arguments{bubblewrap.string()};
    const auto isolation = tarvik::sandbox::isolationArguments(
        {.uid = uid, .gid = gid, .filterDescriptor = 3, .temporaryBytes = hereTemporaryBytes});
    arguments.insert(arguments.end(), isolation.begin(), isolation.end());
    std::error_code error;
    // A private, empty home with a short list of harmless configuration and a cache of this
    // application's own.
    const fs::path home = herePersonHome();
    if (home != "/") {
        arguments.insert(arguments.end(),
                         {"--perms", "0700", "--size", std::to_string(hereHomeBytes), "--tmpfs", home.string()});
        for (auto name : hereHomeConfiguration) {
            if (fs::is_regular_file(home / name, error))
                arguments.insert(arguments.end(),
                                 {"--ro-bind", stage.add(home / name).string(), (home / name).string()});
        }
        arguments.insert(arguments.end(), {"--bind", stage.add(hereSandboxCache(), stage.staged()).string(),
                                           (home / ".cache").string()});
    }
    const fs::path seen = stage.add(folder, stage.staged());
    arguments.insert(arguments.end(), {bind, seen.string(), folder.string()});
    // Read-only over the writable folder: what would run later outside the boundary.
    auto readOnly = [&](const fs::path& relative) {
        arguments.insert(arguments.end(), {"--ro-bind", (seen / relative).string(), (folder / relative).string()});
    };
    for (auto name : hereStartupFiles) {
        if (fs::exists(folder / name, error))
            readOnly(name);
    }
    // git's own state, which git on this computer obeys, read-only: a git folder becomes a mount
    // point, which can be neither written nor moved aside for one of the command's own. A link
    // cannot be bound without its target coming in; one the command puts in its place is a new
    // entry, set aside once the command ends.
    for (const TarvikGit::StateEntry& entry : gitState) {
        if (entry.path != folder && !fs::is_symlink(entry.path, error))
            readOnly(entry.path.lexically_relative(folder));
    }
    // This application's own data, should the folder hold it.
    for (const fs::path& data :
         {tarvik::folders::appFolder(), tarvik::folders::applicationSupport() / "tarvik-backend"}) {
        const auto relative = data.lexically_relative(folder);
        if (!relative.empty() && *relative.begin() != ".." && fs::is_directory(data, error))
            arguments.insert(arguments.end(), {"--tmpfs", data.string()});
    }
    arguments.insert(arguments.end(), {"--chdir", folder.string(), "--"});
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

constexpr std::string_view hereHomeSentence =
    "Commands cannot work in the home folder itself, or in a folder that holds it: choose a folder inside it.";
constexpr std::string_view hereSharedSentence =
    "Commands cannot work in the shared temporary folder, or in a folder that holds it: choose a folder of their own.";
constexpr std::string_view hereSystemSentence =
    "Commands cannot work in a folder of the system itself (such as /etc, /usr or /var), or in a folder that holds "
    "one: choose a project's own folder.";
constexpr std::string_view hereOwnDataSentence =
    "Commands cannot work in ViruviRedaro's own data, settings or keys, or in a folder that holds them: choose "
    "another folder.";

constexpr std::string_view hereUnreadGitSentence =
    "Not run: git could not read the settings of a repository in this folder, which a command inside the boundary "
    "may have written, so what they would have git start is unknown.";
constexpr std::string_view hereUnstartedGitSentence =
    "Not run: git could not be started to read the settings of the repositories in this folder, which a command "
    "inside the boundary may have written, so what they would have git start is unknown.";
constexpr std::string_view hereUnsearchedSentence =
    "Not run: this folder is partly unreadable, so it cannot be looked through for the repositories in it, whose "
    "files git obeys. Make it readable, or choose another folder.";
constexpr std::string_view hereUnsearchedAfterSentence =
    "This folder could not be looked through afterwards for repositories the command made, whose files git on this "
    "computer would obey: it is partly unreadable. Remove any it made before running git here.";

std::string hereRedirectedSentence(const std::string& file)
{
    return "Not run: " + file +
           " in this folder sends git to another repository, and a command inside the boundary may have written it. "
           "Remove it if you did not put it there.";
}

std::string hereOutsideLinkSentence(const std::string& file)
{
    return "Not run: " + file +
           " in this folder is a link to a place outside git's own folder, through which git would write or show "
           "another file, and a command inside the boundary may have made it. Remove it if you did not put it there.";
}

// Where git's own state in `folder` was found: by path, as a key.
std::string hereStateKey(const fs::path& folder)
{
    std::error_code error;
    return fs::weakly_canonical(fs::absolute(folder), error).string();
}

// git's own state in each folder commands inside the boundary worked in, as it stood once the last
// of them ended: approved commands check those repositories without looking through the folder
// again, which in a large folder would cost the person seconds each time.
class HereKnownState {
public:
    static HereKnownState& shared()
    {
        static HereKnownState known;
        return known;
    }
    void keep(const fs::path& folder, std::vector<TarvikGit::StateEntry> state)
    {
        const std::lock_guard hold(m_lock);
        m_byFolder.insert_or_assign(hereStateKey(folder), std::move(state));
    }
    void forget(const fs::path& folder)
    {
        const std::lock_guard hold(m_lock);
        m_byFolder.erase(hereStateKey(folder));
    }
    std::optional<std::vector<TarvikGit::StateEntry>> find(const fs::path& folder) const
    {
        const std::lock_guard hold(m_lock);
        const auto found = m_byFolder.find(hereStateKey(folder));
        return found == m_byFolder.end() ? std::nullopt : std::optional(found->second);
    }

private:
    mutable std::mutex m_lock;
    std::map<std::string, std::vector<TarvikGit::StateEntry>> m_byFolder;
};

// Moves `from` to a free name beside it, `from` with "-made-inside" (and a number). Hands back the
// new path, or nothing when it could not be moved.
std::optional<fs::path> hereMoveAside(const fs::path& from)
{
    for (int attempt = 1; attempt < 100; ++attempt) {
        const fs::path to = from.string() + "-made-inside" +
                            (attempt == 1 ? std::string() : "-" + std::to_string(attempt));
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno == EACCES || errno == EPERM) {
            // The command may have taken the write permission of the folder around, its own.
            struct stat around {};
            const fs::path parent = from.parent_path();
            if (::stat(parent.c_str(), &around) != 0 ||
                ::chmod(parent.c_str(), around.st_mode | S_IWUSR | S_IXUSR) != 0)
                return std::nullopt;
            continue;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// Once a command inside the boundary in `folder` has ended: what of git's own state it made (not
// in `before`, or another entry at the same path) is set aside, since git on this computer, the
// person's own in a terminal too, would obey it. A ".git" entry is moved whole; a folder of a bare
// repository's form loses its HEAD, which git needs to take it for one. Hands back the sentence
// for the command's result, or nothing when it made none.
// Gives back the reading of every folder beneath `folder` that may be searched but not listed,
// which would hide from a look what git still reaches by name. Before the command no such folder
// was there (the look before it would have failed), so the command made each one so.
void hereOpenUp(const fs::path& folder)
{
    std::vector<fs::path> pending{folder};
    while (!pending.empty()) {
        const fs::path current = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(current, error)) {
            const char* path = entry.path().c_str();
            if (!entry.is_directory(error) || entry.is_symlink(error))
                continue;
            struct stat info {};
            if (::faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) != 0 &&
                ::faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) == 0 && ::lstat(path, &info) == 0)
                ::chmod(path, info.st_mode | S_IRUSR);
            pending.push_back(entry.path());
        }
    }
}

std::optional<std::string> hereSetAside(const fs::path& folder, std::vector<TarvikGit::StateEntry> before)
{
    auto after = TarvikGit::gitStateIn(folder);
    if (!after) {
        hereOpenUp(folder);
        after = TarvikGit::gitStateIn(folder);
    }
    if (!after) {
        HereKnownState::shared().forget(folder);
        return std::string(hereUnsearchedAfterSentence);
    }
    std::vector<std::string> moved;
    std::vector<std::string> kept;
    for (const TarvikGit::StateEntry& entry : *after) {
        if (std::find(before.begin(), before.end(), entry) != before.end())
            continue;
        const bool gitEntry = entry.path.filename() == ".git";
        const fs::path from = gitEntry ? entry.path : entry.path / "HEAD";
        const std::string shown = from.lexically_relative(folder).string();
        if (const auto to = hereMoveAside(from))
            moved.push_back(shown + " is now " + to->lexically_relative(folder).string());
        else
            kept.push_back(shown);
    }
    std::erase_if(before, [&](const TarvikGit::StateEntry& entry) {
        return std::find(after->begin(), after->end(), entry) == after->end();
    });
    if (!kept.empty()) {
        HereKnownState::shared().forget(folder);
        return "The command made what git on this computer would take for a repository and obey, and it could not be "
               "set aside: " +
               text::joined(kept, ", ") + ". Remove it before running git here.";
    }
    HereKnownState::shared().keep(folder, std::move(before));
    if (moved.empty())
        return std::nullopt;
    return "The command made what git on this computer would take for a repository and obey, so it was set aside "
           "(a repository is made and written by commands you approve): " +
           text::joined(moved, ", ") + ".";
}

// The sentence refusing an approved command in `folder` where git cannot be run safely.
std::string hereHostGitSentence(const TarvikGit::HostRefusal& refusal, const fs::path& folder)
{
    switch (refusal.reason) {
    case TarvikGit::HostRefusal::Reason::unstarted: return std::string(hereUnstartedGitSentence);
    case TarvikGit::HostRefusal::Reason::unread: return std::string(hereUnreadGitSentence);
    case TarvikGit::HostRefusal::Reason::unknownSetting: break;
    }
    const fs::path where = refusal.repository.lexically_relative(folder) / ".git";
    return "Not run: the setting " + refusal.setting + " of " + where.lexically_normal().string() +
           " in this folder is not known to be harmless for git on this computer, and a command inside the boundary "
           "may have written it. Remove it if you did not put it there.";
}

// git, in an approved command, still takes no program to run from the folder's repositories,
// which a command inside the boundary may have made or written: through git's own environment,
// which outranks every configuration file and reaches every git the command starts.
void hereTurnGitProgramsOff(std::map<std::string, std::string>& environment,
                            const std::vector<std::pair<std::string, std::string>>& repositorySettings)
{
    std::size_t count = 0;
    if (const auto found = environment.find("GIT_CONFIG_COUNT"); found != environment.end())
        count = std::strtoul(found->second.c_str(), nullptr, 10);
    const auto add = [&](const std::vector<std::pair<std::string, std::string>>& settings) {
        for (const auto& [key, value] : settings) {
            environment.insert_or_assign("GIT_CONFIG_KEY_" + std::to_string(count), key);
            environment.insert_or_assign("GIT_CONFIG_VALUE_" + std::to_string(count), value);
            ++count;
        }
    };
    add(repositorySettings);
    add(TarvikGit::programsOff());
    environment.insert_or_assign("GIT_CONFIG_COUNT", std::to_string(count));
}

// Puts `command` inside the boundary, working in `folder`: the arguments, environment, filter
// and preparation of `options`. Hands back the sentence for the person when it cannot.
// `gitState` is filled with git's own state in a writable folder, made read-only inside, for
// hereSetAside once the command has ended.
std::optional<std::string> hereEnclose(tarvik::Process::Options& options, const fs::path& chosenFolder,
                                       std::vector<std::string> command, HereStage& stage, tarvik::UniqueFd& filter,
                                       std::vector<TarvikGit::StateEntry>& gitState,
                                       TarvikMacHere::FolderAccess access = TarvikMacHere::FolderAccess::writable)
{
    const fs::path folder = fs::absolute(chosenFolder);
    if (auto refused = TarvikMacHere::folderRefusal(folder))
        return refused;
    if (access == TarvikMacHere::FolderAccess::writable) {
        auto found = TarvikGit::gitStateIn(folder);
        if (!found)
            return std::string(hereUnsearchedSentence);
        gitState = std::move(*found);
    }
    const auto bubblewrap = hereBubblewrap();
    if (!bubblewrap)
        return "The boundary for commands (bubblewrap) is not installed.";
    const auto limits = tarvik::Process::locate("prlimit", "/usr/bin:/bin", {});
    if (!limits)
        return "The boundary for commands needs prlimit (util-linux), which is not installed.";
    fs::create_directories(hereSandboxCache());
    const std::string shell = command.front();
    // The limits are set inside, where the sandbox's user namespace counts only its own processes
    // (set before it, they would count every process of the person's).
    command.insert(command.begin(), {limits->string(), "--nproc=" + std::to_string(hereProcessLimit),
                                     "--data=" + std::to_string(hereDataLimit), "--"});
    options.arguments = hereSandboxArguments(*bubblewrap, folder, command, stage, access, gitState);
    std::map<std::string, std::string> set{{"HOME", herePersonHome().string()}, {"SHELL", shell}, {"TMPDIR", "/tmp"}};
    const auto outside = hereEnvironment();
    for (const char* name : {"USER", "LOGNAME"}) {
        if (const auto found = outside.find(name); found != outside.end())
            set.emplace(name, found->second);
    }
    options.environment = tarvik::sandbox::environment(outside, set);
    stage.prepare(4);
    filter = tarvik::sandbox::filterDescriptor(tarvik::sandbox::LocalSockets::refused);
    options.descriptors = {filter.get()};
    for (const auto& mapping : stage.mappings())
        options.descriptors.push_back(mapping.get());
    // bubblewrap changes to the folder itself; as the sandbox's account this process might not
    // even pass through the folders above it.
    options.workingDirectory.clear();
    options.beforeStart = [&stage] { return stage.enter(); };
    return std::nullopt;
}

// Why git in an approved command in `folder` cannot be run safely, or nothing, with git's
// environment in `environment` set so that it starts no program a repository names. The
// repositories are those the last command inside the boundary left, or when none ran there, those
// found by looking through the folder.
std::optional<std::string> hereApprovedGitRefusal(const fs::path& folder,
                                                  std::map<std::string, std::string>& environment)
{
    auto state = HereKnownState::shared().find(folder);
    if (!state)
        state = TarvikGit::gitStateIn(folder);
    if (!state)
        return std::string(hereUnsearchedSentence);
    std::vector<fs::path> repositories;
    std::error_code error;
    for (const TarvikGit::StateEntry& entry : *state) {
        const fs::path repository = entry.path.filename() == ".git" ? entry.path.parent_path() : entry.path;
        if (fs::is_directory(repository, error))
            repositories.push_back(repository);
    }
    for (const fs::path& repository : repositories) {
        if (const auto redirected = TarvikGit::redirection(repository, folder)) {
            const fs::path where = (repository / *redirected).lexically_normal();
            const std::string shown = where.lexically_relative(folder).string();
            return fs::is_symlink(where, error) && *redirected != ".git" ? hereOutsideLinkSentence(shown)
                                                                         : hereRedirectedSentence(shown);
        }
    }
    const auto settings = TarvikGit::hostSettings(repositories, folder, environment);
    if (const auto* refusal = std::get_if<TarvikGit::HostRefusal>(&settings))
        return hereHostGitSentence(*refusal, folder);
    hereTurnGitProgramsOff(environment, std::get<TarvikGit::HostSettings>(settings));
    for (const fs::path& repository : repositories) {
        if (const auto redirected = TarvikGit::workTreeRedirection(repository, folder, environment)) {
            const fs::path where = repository.lexically_relative(folder) / ".git";
            return hereRedirectedSentence(where.lexically_normal().string() + " (" + *redirected + ")");
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<fs::path> TarvikMacHere::folder()
{
    const auto stored = tarvik::UserDefaults::standard()->string(folderKey);
    if (!stored || stored->empty())
        return std::nullopt;
    std::error_code error;
    if (!fs::is_directory(*stored, error) || TarvikMacHere::folderRefusal(*stored))
        return std::nullopt;
    return fs::path(*stored);
}

void TarvikMacHere::setFolder(const std::optional<fs::path>& folder)
{
    if (folder)
        tarvik::UserDefaults::standard()->setString(folderKey, folder->string());
    else
        tarvik::UserDefaults::standard()->remove(folderKey);
}

bool TarvikMacHere::boundaryAvailable()
{
    if (!hereBubblewrap())
        return false;
    static const bool available = [] {
        std::error_code error;
        const fs::path probe = tarvik::folders::temporary() / ("tarvik-boundary-" + tarvik::Uuid::random().string());
        if (!fs::create_directories(probe, error))
            return false;
        tarvik::Process::Options options;
        options.timeout = std::chrono::seconds(30);
        HereStage stage(hereIsRoot());
        tarvik::UniqueFd filter;
        std::vector<TarvikGit::StateEntry> gitState;
        bool ran = false;
        try {
            ran = !hereEnclose(options, probe, {"/bin/sh", "-c", "exit 0"}, stage, filter, gitState);
            const auto result = ran ? tarvik::Process::run(options) : tarvik::Process::Result{};
            ran = ran && result.exitedNormally() && result.exitCode == 0;
        } catch (const std::exception&) {
            ran = false;
        }
        fs::remove_all(probe, error);
        return ran;
    }();
    return available;
}

bool TarvikMacHere::holdsHome(const fs::path& folder)
{
    return TarvikWorkspace::holds(folder, herePersonHome());
}

std::optional<std::string> TarvikMacHere::folderRefusal(const fs::path& folder)
{
    if (holdsHome(folder) || TarvikWorkspace::holds(folder, tarvik::folders::home()))
        return std::string(hereHomeSentence);
    // Every account's files meet there: a display's or an agent's socket, another person's work.
    for (const fs::path& shared :
         {tarvik::folders::temporary(), fs::path("/tmp"), fs::path("/var/tmp"), fs::path("/dev/shm")}) {
        if (TarvikWorkspace::holds(folder, shared))
            return std::string(hereSharedSentence);
    }
    // The system's settings, its running state, its devices and its start-up: nothing there is a
    // project's, and a command there would read or change what every account relies on.
    for (const fs::path system : {"/etc", "/run", "/proc", "/sys", "/dev", "/boot"}) {
        if (TarvikWorkspace::holds(system, folder) || TarvikWorkspace::holds(folder, system))
            return std::string(hereSystemSentence);
    }
    // The system's programs and libraries: refused themselves, though a project may live inside
    // some of them (/opt/tool, /srv/site, /usr/src/kernel, /var/www/site).
    std::vector<fs::path> programs{"/usr", "/var", "/bin", "/sbin", "/opt", "/srv"};
    std::error_code unlisted;
    for (fs::directory_iterator top("/", unlisted), end; !unlisted && top != end; top.increment(unlisted)) {
        if (top->path().filename().string().starts_with("lib"))
            programs.push_back(top->path());
    }
    for (const fs::path& system : programs) {
        if (TarvikWorkspace::holds(folder, system))
            return std::string(hereSystemSentence);
    }
    for (const fs::path& own : {tarvik::folders::appFolder(), tarvik::folders::applicationSupport() / "tarvik-backend",
                                tarvik::folders::userDefaults()}) {
        if (TarvikWorkspace::holds(folder, own) || TarvikWorkspace::holds(own, folder))
            return std::string(hereOwnDataSentence);
    }
    return std::nullopt;
}

std::vector<std::string> TarvikMacHere::shellArguments(const std::string& command)
{
    const char* shell = std::getenv("SHELL");
    return {shell ? std::string(shell) : std::string("/bin/zsh"), "-l", "-c", command};
}

tarvik::Process::Result TarvikMacHere::runEnclosed(const std::vector<std::string>& arguments, const fs::path& folder,
                                                   FolderAccess access, std::stop_token stop,
                                                   std::chrono::duration<double> timeLimit,
                                                   std::function<void(std::string_view chunk)> onOutput)
{
    tarvik::Process::Options options;
    options.timeout = timeLimit;
    options.grace = std::chrono::seconds(5);
    options.onOutput = std::move(onOutput);
    HereStage stage(hereIsRoot());
    tarvik::UniqueFd filter;
    std::vector<TarvikGit::StateEntry> gitState;
    if (auto problem = hereEnclose(options, folder, arguments, stage, filter, gitState, access))
        throw std::runtime_error(*problem);
    auto result = tarvik::Process::run(options, std::move(stop));
    if (access == FolderAccess::writable) {
        if (const auto setAside = hereSetAside(fs::absolute(folder), std::move(gitState))) {
            if (options.onOutput)
                options.onOutput("\n" + *setAside + "\n");
            else
                result.output += "\n" + *setAside + "\n";
        }
    }
    return result;
}

TarvikComputerRun TarvikMacHere::run(const std::string& command, const fs::path& folder, Boundary boundary,
                                     std::stop_token stop, std::chrono::duration<double> timeLimit)
{
    tarvik::Process::Options options;
    options.arguments = shellArguments(command);
    options.environment = hereEnvironment();
    options.workingDirectory = folder;
    options.timeout = timeLimit;
    options.grace = std::chrono::seconds(5);
    options.separateErrorOutput = true;
    tarvik::Process::Result result;
    HereStage stage(hereIsRoot());
    tarvik::UniqueFd filter;
    std::vector<TarvikGit::StateEntry> gitState;
    std::optional<std::string> setAside;
    try {
        if (boundary == Boundary::sandboxed) {
            if (auto problem = hereEnclose(options, folder, options.arguments, stage, filter, gitState))
                return {"", *problem, -1};
        } else if (auto refused = hereApprovedGitRefusal(folder, options.environment)) {
            return {"", *refused, -1};
        }
        result = tarvik::Process::run(options, std::move(stop));
        if (boundary == Boundary::sandboxed)
            setAside = hereSetAside(fs::absolute(folder), std::move(gitState));
    } catch (const std::exception& failure) {
        return {"", failure.what(), -1};
    }
    TarvikComputerRun run{text::replacingInvalidUtf8(result.output), text::replacingInvalidUtf8(result.errorOutput),
                          result.exitedNormally() ? result.exitCode : result.signal};
    if (result.timedOut) {
        run.exitCode = -1;
        run.standardError += "\n" + std::string(hereStoppedSentence);
    } else if (result.cancelled) {
        run.exitCode = -1;
    } else if (result.endedLeftovers && boundary == Boundary::fullRights) {
        // Waiting for a background process to let go of the output could hold the reply forever.
        // Inside the boundary the first process is bubblewrap, whose own helpers may outlive it
        // for a moment, so there the flag says nothing about the command; what the command left
        // running there ends with its process namespace all the same.
        run.standardError += "\n" + std::string(hereCutSentence);
    }
    if (setAside)
        run.standardError += "\n" + *setAside;
    return run;
}

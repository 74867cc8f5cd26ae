#include "TarvikEngine/Git.hpp"

#include "TarvikEngine/GitOutput.hpp"
#include "TarvikEngine/Workspace.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* stagingEverything =
    "staging everything would include work that is not this task's. Name the files.";

// Pathspecs that reach the whole tree: the root in any spelling, git's pathspec magic (":/",
// ":(top)", ":!x" all widen to the top), and bare wildcards.
bool namesWholeTree(const std::string& path, const fs::path& folder)
{
    if (path == "." || path == "-A" || path == "--all" || path.empty() || path.starts_with(':'))
        return true;
    const bool onlyWildcards = std::all_of(path.begin(), path.end(),
                                           [](char c) { return c == '*' || c == '?' || c == '/' || c == '.'; });
    if (onlyWildcards && path.find_first_of("*?") != std::string::npos)
        return true;
    const fs::path root = TarvikWorkspace::normalise(folder);
    return TarvikWorkspace::normalise(path.starts_with('/') ? fs::path(path) : folder / path) == root;
}

bool isPlainBranchName(std::string_view name)
{
    if (name.empty() || name.front() == '-')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '/' || c == '-';
    });
}

// The git folder a ".git" file names ("gitdir: <path>", relative to the folder holding it).
std::optional<fs::path> namedGitFolder(const fs::path& file)
{
    std::optional<std::string> text;
    try {
        text = tarvik::readFileIfPresent(file, 4096);
    } catch (const tarvik::FileError&) {
        return std::nullopt;
    }
    constexpr std::string_view prefix = "gitdir: ";
    if (!text || !text->starts_with(prefix))
        return std::nullopt;
    return file.parent_path() /
           tarvik::text::trimmingWhitespaceAndNewlines(std::string_view(*text).substr(prefix.size()));
}

// A setting's key by its parts as git lists it: section and name in lower case.
struct SettingKey {
    std::string_view section;
    bool hasSubsection = false;
    std::string_view subsection;
    std::string_view name;
};

std::optional<SettingKey> keyParts(std::string_view key)
{
    const auto firstDot = key.find('.');
    const auto lastDot = key.rfind('.');
    if (firstDot == std::string_view::npos)
        return std::nullopt;
    const bool hasSubsection = firstDot != lastDot;
    return SettingKey{key.substr(0, firstDot), hasSubsection,
                      hasSubsection ? key.substr(firstDot + 1, lastDot - firstDot - 1) : std::string_view(),
                      key.substr(lastDot + 1)};
}

// Whether `key` is one a table's row names: a row's "*" stands for any subsection or name, and a
// row without a subsection takes keys without one only.
template <typename Row>
bool names(const Row& row, const SettingKey& key)
{
    if (row.section != key.section || (row.name != "*" && row.name != key.name))
        return false;
    if (row.subsection.has_value() != key.hasSubsection)
        return false;
    return !key.hasSubsection || row.subsection.value_or("") == "*" || row.subsection.value_or("") == key.subsection;
}

// A setting with which git starts a program. `off` is the value that starts nothing.
struct ProgramSetting {
    std::string_view section;
    std::optional<std::string_view> subsection;
    std::string_view name;
    std::string_view off;
};

constexpr ProgramSetting programSettings[] = {
    {"core", std::nullopt, "fsmonitor", "false"},
    {"core", std::nullopt, "pager", "cat"},
    {"core", std::nullopt, "editor", "false"},
    {"core", std::nullopt, "hookspath", "/dev/null"},
    {"core", std::nullopt, "sshcommand", "ssh"},
    {"core", std::nullopt, "askpass", ""},
    {"core", std::nullopt, "gitproxy", ""},
    {"core", std::nullopt, "alternaterefscommand", ""},
    {"sequence", std::nullopt, "editor", "false"},
    {"diff", std::nullopt, "external", ""},
    {"diff", "*", "command", ""},
    {"diff", "*", "textconv", "cat"},
    {"filter", "*", "clean", ""},
    {"filter", "*", "smudge", ""},
    {"filter", "*", "process", ""},
    {"merge", "*", "driver", ""},
    {"credential", std::nullopt, "helper", ""},
    {"credential", "*", "helper", ""},
    // Signing goes on with the program git starts by default, unless the person named another.
    {"gpg", std::nullopt, "program", "gpg"},
    {"gpg", "openpgp", "program", "gpg"},
    {"gpg", "x509", "program", "gpgsm"},
    {"gpg", "ssh", "program", "ssh-keygen"},
    {"gpg", "*", "program", "false"},
    {"alias", std::nullopt, "*", ""},
    {"pager", std::nullopt, "*", "false"},
    {"interactive", std::nullopt, "difffilter", "cat"},
    {"difftool", "*", "cmd", ""},
    {"difftool", "*", "path", ""},
    {"mergetool", "*", "cmd", ""},
    {"mergetool", "*", "path", ""},
    {"man", "*", "cmd", ""},
    {"man", "*", "path", ""},
    {"browser", "*", "cmd", ""},
    {"browser", "*", "path", ""},
    {"web", std::nullopt, "browser", ""},
    {"guitool", "*", "cmd", ""},
    {"remote", "*", "uploadpack", "git-upload-pack"},
    {"remote", "*", "receivepack", "git-receive-pack"},
    {"submodule", "*", "update", "checkout"},
    {"trailer", "*", "command", ""},
    {"trailer", "*", "cmd", ""},
    {"tar", "*", "command", ""},
    {"sendemail", std::nullopt, "smtpserver", ""},
    {"sendemail", "*", "smtpserver", ""},
    {"sendemail", std::nullopt, "tocmd", ""},
    {"sendemail", std::nullopt, "cccmd", ""},
    {"sendemail", std::nullopt, "headercmd", ""},
    {"protocol", std::nullopt, "allow", "user"},
    {"protocol", "ext", "allow", "never"},
    {"protocol", "fd", "allow", "never"},
};

// Turned off in every git of an approved command, whether or not a repository found beforehand
// names them: the command may unpack or make a repository of its own before it runs git there.
// Settings named after a driver, filter or alias cannot be: git takes no pattern for their names.
// An external diff cannot be either, since git fails to diff with an empty one; it is turned off
// where a repository names it.
constexpr std::string_view alwaysOff[] = {"core.fsmonitor",     "core.hookspath",   "core.sshcommand",
                                          "core.askpass",       "core.gitproxy",    "core.alternaterefscommand",
                                          "core.pager",         "core.editor",      "sequence.editor",
                                          "credential.helper",  "gpg.program",      "gpg.openpgp.program",
                                          "gpg.x509.program",   "gpg.ssh.program",  "interactive.difffilter",
                                          "protocol.ext.allow", "protocol.fd.allow"};

// The setting's value that starts no program, when `key` is one that could.
std::optional<std::string_view> offValue(std::string_view key)
{
    const auto parts = keyParts(key);
    if (!parts)
        return std::nullopt;
    for (const ProgramSetting& setting : programSettings) {
        if (names(setting, *parts))
            return setting.off;
    }
    return std::nullopt;
}

// Which part of a harmless setting names a repository for git to fetch from or push to (a
// remote's name also reads as a path in the repository), which must then be one that starts no
// program and stays in the folder when it is on this computer.
enum class Address { none, value };

// A setting a repository's own configuration may hold, known to start no program, to read or
// write nothing outside the repository, and to reach no secret or socket of the person's. Every
// other setting, any a later git adds among them, keeps git from running: a list of the harmful
// ones would miss some. Includes are not here: what an included file holds, and whether a
// conditional one is included at all, can change while the command runs (a checkout alone does).
struct HarmlessSetting {
    std::string_view section;
    std::optional<std::string_view> subsection;
    std::string_view name;
    Address address = Address::none;
};

constexpr HarmlessSetting harmlessSettings[] = {
    {"core", std::nullopt, "repositoryformatversion"},
    {"core", std::nullopt, "filemode"},
    {"core", std::nullopt, "bare"},
    {"core", std::nullopt, "logallrefupdates"},
    {"core", std::nullopt, "ignorecase"},
    {"core", std::nullopt, "precomposeunicode"},
    {"core", std::nullopt, "symlinks"},
    {"core", std::nullopt, "autocrlf"},
    {"core", std::nullopt, "eol"},
    {"core", std::nullopt, "safecrlf"},
    {"core", std::nullopt, "quotepath"},
    {"core", std::nullopt, "abbrev"},
    {"core", std::nullopt, "checkstat"},
    {"core", std::nullopt, "trustctime"},
    {"core", std::nullopt, "untrackedcache"},
    {"core", std::nullopt, "splitindex"},
    {"core", std::nullopt, "preloadindex"},
    {"core", std::nullopt, "commentchar"},
    {"core", std::nullopt, "whitespace"},
    {"core", std::nullopt, "compression"},
    {"core", std::nullopt, "loosecompression"},
    {"core", std::nullopt, "bigfilethreshold"},
    {"core", std::nullopt, "sparsecheckout"},
    {"core", std::nullopt, "sparsecheckoutcone"},
    // Where it points is judged before git runs, as a work tree outside the folder.
    {"core", std::nullopt, "worktree"},
    {"extensions", std::nullopt, "objectformat"},
    {"extensions", std::nullopt, "worktreeconfig"},
    {"extensions", std::nullopt, "partialclone", Address::value},
    {"user", std::nullopt, "*"},
    {"init", std::nullopt, "defaultbranch"},
    {"branch", "*", "remote", Address::value},
    {"branch", "*", "pushremote", Address::value},
    {"branch", "*", "merge"},
    {"branch", "*", "rebase"},
    {"branch", "*", "description"},
    {"branch", "*", "vscode-merge-base"},
    {"remote", std::nullopt, "pushdefault", Address::value},
    {"remote", "*", "url", Address::value},
    {"remote", "*", "pushurl", Address::value},
    {"remote", "*", "fetch"},
    {"remote", "*", "push"},
    {"remote", "*", "tagopt"},
    {"remote", "*", "prune"},
    {"remote", "*", "prunetags"},
    {"remote", "*", "mirror"},
    {"remote", "*", "skipdefaultupdate"},
    {"remote", "*", "skipfetchall"},
    {"remote", "*", "promisor"},
    {"remote", "*", "partialclonefilter"},
    {"remote", "*", "gh-resolved"},
    {"submodule", std::nullopt, "active"},
    {"submodule", std::nullopt, "recurse"},
    {"submodule", "*", "url", Address::value},
    {"submodule", "*", "active"},
    {"submodule", "*", "branch"},
    {"submodule", "*", "ignore"},
    {"submodule", "*", "fetchrecursesubmodules"},
    {"lfs", std::nullopt, "repositoryformatversion"},
    {"pull", std::nullopt, "rebase"},
    {"pull", std::nullopt, "ff"},
    {"push", std::nullopt, "default"},
    {"push", std::nullopt, "autosetupremote"},
    {"push", std::nullopt, "followtags"},
    {"fetch", std::nullopt, "prune"},
    {"fetch", std::nullopt, "prunetags"},
    {"merge", std::nullopt, "ff"},
    {"merge", std::nullopt, "conflictstyle"},
    {"rebase", std::nullopt, "autostash"},
    {"rebase", std::nullopt, "autosquash"},
    {"status", std::nullopt, "showuntrackedfiles"},
    {"color", std::nullopt, "*"},
    {"color", "*", "*"},
    {"advice", std::nullopt, "*"},
};

// Whether git, fetching from or pushing to `address`, starts
// no program the address chooses and reaches no repository of this computer outside `folder`.
bool addressStaysInside(std::string_view address, const fs::path& folder)
{
    const auto schemeBefore = [&](std::string_view separator) -> std::optional<std::string> {
        const auto at = address.find(separator);
        if (at == std::string_view::npos || at == 0)
            return std::nullopt;
        const std::string_view scheme = address.substr(0, at);
        const bool plain = std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
        return plain ? std::optional(tarvik::text::lowercased(scheme)) : std::nullopt;
    };
    // "<helper>::<address>" hands the address to a program of that name: "ext::" runs a command,
    // "fd::" talks over the process's own descriptors.
    if (schemeBefore("::"))
        return false;
    std::string_view path = address;
    if (const auto scheme = schemeBefore("://")) {
        constexpr std::string_view network[] = {"http", "https", "ftp", "ftps", "git", "ssh", "git+ssh", "ssh+git"};
        if (std::find(std::begin(network), std::end(network), *scheme) != std::end(network))
            return true;
        // Any other scheme is also the name of a helper program.
        if (*scheme != "file")
            return false;
        path.remove_prefix(scheme->size() + 3);
    } else if (const auto colon = address.find(':'); colon != std::string_view::npos && colon < address.find('/')) {
        return true; // "host:path", reached over ssh
    }
    // A relative path is resolved by git against whatever it is run from, or for a submodule against
    // the superproject's remote, neither of which is known here; only a single name passes, which is
    // a remote's name (or "." for the repository itself).
    if (!path.starts_with('/'))
        return path.find('/') == std::string_view::npos && path != "..";
    return TarvikWorkspace::holds(folder, fs::path(path));
}

// Whether a repository's own configuration may hold `key` set to `value`.
bool isHarmless(std::string_view key, std::string_view value, const fs::path& folder)
{
    const auto parts = keyParts(key);
    if (!parts)
        return false;
    for (const HarmlessSetting& setting : harmlessSettings) {
        if (!names(setting, *parts))
            continue;
        switch (setting.address) {
        case Address::none: return true;
        case Address::value: return addressStaysInside(value, folder);
        }
    }
    return false;
}

// One repository's configuration as git lists it: scope, key (in git's case) and value.
struct ListedSetting {
    std::string scope;
    std::string key;
    std::string value;
};

// What git printed, run on this computer in `repository` with `environment` and the given
// arguments: nothing when git could not be started; an empty output when git failed or printed
// `outputLimit` bytes or more.
std::optional<std::string> hostGitOutput(const fs::path& repository, const fs::path& folder,
                                         const std::map<std::string, std::string>& environment,
                                         std::vector<std::string> arguments, std::size_t outputLimit)
{
    tarvik::Process::Options options;
    options.arguments = std::move(arguments);
    options.arguments.insert(options.arguments.begin(), "git");
    options.environment = environment;
    // git is looked for in the absolute folders of the person's PATH outside `folder` alone: a
    // relative one, or one inside, names a place where a command inside the boundary could have put
    // a "git".
    if (const auto path = environment.find("PATH"); path != environment.end()) {
        std::string absolute;
        for (const std::string_view entry : tarvik::text::splitDroppingEmpty(path->second, ':'))
            if (entry.starts_with('/') && !TarvikWorkspace::holds(folder, fs::path(entry)))
                absolute.append(absolute.empty() ? "" : ":").append(entry);
        options.environment["PATH"] = std::move(absolute);
    }
    options.workingDirectory = repository;
    options.timeout = std::chrono::seconds(30);
    options.separateErrorOutput = true;
    options.outputLimit = outputLimit;
    tarvik::Process::Result result;
    try {
        result = tarvik::Process::run(options);
    } catch (const tarvik::Process::Error&) {
        return std::nullopt;
    }
    if (result.timedOut || !result.exitedNormally() || result.exitCode != 0 || result.output.size() >= outputLimit)
        return std::string();
    return std::move(result.output);
}

// The settings git lists in `repository`, or why they are not known.
std::variant<std::vector<ListedSetting>, TarvikGit::HostRefusal::Reason> listedSettings(
    const fs::path& repository, const fs::path& folder, const std::map<std::string, std::string>& environment)
{
    using Reason = TarvikGit::HostRefusal::Reason;
    const std::optional<std::string> output = hostGitOutput(repository, folder, environment,
                                                            {"config", "--list", "--show-scope", "--includes", "-z"},
                                                            std::size_t(4) << 20);
    if (!output)
        return Reason::unstarted;
    if (output->empty())
        return Reason::unread; // a configuration that never ends, or cannot be read
    std::vector<ListedSetting> settings;
    std::string_view rest = *output;
    while (!rest.empty()) {
        const auto scopeEnd = rest.find('\0');
        const auto entryEnd = scopeEnd == std::string_view::npos ? scopeEnd : rest.find('\0', scopeEnd + 1);
        if (entryEnd == std::string_view::npos)
            break;
        const std::string_view entry = rest.substr(scopeEnd + 1, entryEnd - scopeEnd - 1);
        const auto keyEnd = entry.find('\n');
        settings.push_back({std::string(rest.substr(0, scopeEnd)), std::string(entry.substr(0, keyEnd)),
                            keyEnd == std::string_view::npos ? std::string() : std::string(entry.substr(keyEnd + 1))});
        rest.remove_prefix(entryEnd + 1);
    }
    return settings;
}

// Whether git takes `folder` for a repository's git folder: a HEAD beside objects and refs, or
// beside a commondir naming where they are.
bool hasRepositoryForm(const fs::path& folder)
{
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder / "HEAD", error)))
        return false;
    return fs::exists(folder / "commondir", error) ||
           (fs::exists(folder / "objects", error) && fs::exists(folder / "refs", error));
}

// The first link in the git folder `git` that leads outside it, as a path relative to it: where
// git writes (the reflogs, packed-refs, the index) or reads and shows what it finds. Loose objects
// are not looked at one by one; their folders are.
std::optional<std::string> linkOutside(const fs::path& git)
{
    std::error_code error;
    const fs::path real = fs::weakly_canonical(git, error);
    const auto leadsOutside = [&](const fs::directory_entry& entry) {
        std::error_code ignored;
        if (!entry.is_symlink(ignored))
            return false;
        // Where it leads even when nothing is there yet, as for a reflog git is about to write.
        const fs::path target = entry.path().parent_path() / fs::read_symlink(entry.path(), ignored);
        return ignored || !TarvikWorkspace::holds(real, fs::weakly_canonical(target, ignored));
    };
    const auto relative = [&](const fs::path& path) { return path.lexically_relative(git).string(); };
    for (const auto& entry : fs::directory_iterator(git, error)) {
        if (leadsOutside(entry))
            return relative(entry.path());
    }
    for (const char* deep : {"refs", "logs", "info"}) {
        for (const auto& entry : fs::recursive_directory_iterator(git / deep, error)) {
            if (leadsOutside(entry))
                return relative(entry.path());
        }
    }
    for (const char* shallow : {"objects", "objects/info", "objects/pack"}) {
        for (const auto& entry : fs::directory_iterator(git / shallow, error)) {
            if (leadsOutside(entry))
                return relative(entry.path());
        }
    }
    return std::nullopt;
}

// The first remote of the git folder `git` kept in the older files of `remotes/` ("URL: ..."
// lines) or `branches/` ("<address>#<branch>") whose address leaves `folder`, as a path relative
// to the git folder.
std::optional<std::string> remoteOutside(const fs::path& git, const fs::path& folder)
{
    for (const char* kind : {"remotes", "branches"}) {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(git / kind, error)) {
            if (entry.is_directory(error))
                continue;
            std::optional<std::string> text;
            try {
                text = tarvik::readFileIfPresent(entry.path(), 64 << 10);
            } catch (const tarvik::FileError&) {
                return entry.path().lexically_relative(git).string();
            }
            if (!text)
                continue;
            for (const std::string_view line : tarvik::text::splitDroppingEmpty(*text, '\n')) {
                std::string address = tarvik::text::trimmingWhitespaceAndNewlines(line);
                if (std::string_view(kind) == "remotes") {
                    if (!address.starts_with("URL:"))
                        continue;
                    address = tarvik::text::trimmingWhitespaceAndNewlines(std::string_view(address).substr(4));
                } else {
                    address = address.substr(0, address.find('#'));
                }
                if (!addressStaysInside(address, folder))
                    return entry.path().lexically_relative(git).string();
            }
        }
    }
    return std::nullopt;
}

} // namespace

const std::vector<std::pair<std::string, std::string>>& TarvikGit::programsOff()
{
    static const std::vector<std::pair<std::string, std::string>> settings{
        {"core.fsmonitor", "false"},
        {"core.pager", "cat"},
        {"core.editor", "false"},
        {"sequence.editor", "false"},
        // A bare repository needs no ".git" entry, so no search for repositories finds one a
        // command inside planted; git then takes none it was not pointed at.
        {"safe.bareRepository", "explicit"}};
    return settings;
}

std::optional<std::string> TarvikGit::redirection(const fs::path& folder)
{
    return redirection(folder, folder);
}

std::optional<std::string> TarvikGit::redirection(const fs::path& folder, const fs::path& within)
{
    std::error_code error;
    fs::path git = folder / ".git";
    std::string shown = ".git/";
    const fs::file_status entry = fs::symlink_status(git, error);
    if (fs::is_symlink(entry) || fs::is_regular_file(entry)) {
        const auto named = fs::is_symlink(entry) ? std::optional(git) : namedGitFolder(git);
        if (!named || !TarvikWorkspace::holds(within, *named))
            return ".git";
        git = fs::weakly_canonical(*named, error);
    } else if (!fs::is_directory(entry)) {
        if (!hasRepositoryForm(folder))
            return std::nullopt;
        git = folder;
        shown.clear();
    }
    for (const char* name : {"commondir", "objects/info/alternates"}) {
        if (fs::exists(fs::symlink_status(git / name, error)))
            return shown + name;
    }
    if (const auto link = linkOutside(git))
        return shown + *link;
    if (const auto remote = remoteOutside(git, within))
        return shown + *remote;
    return std::nullopt;
}

std::optional<std::vector<TarvikGit::StateEntry>> TarvikGit::gitStateIn(const fs::path& folder)
{
    std::vector<StateEntry> state;
    const auto add = [&](const fs::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return false;
        std::error_code unread;
        state.push_back({path, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                         S_ISLNK(info.st_mode) ? fs::read_symlink(path, unread).string() : std::string()});
        return !unread;
    };
    if (hasRepositoryForm(folder))
        return add(folder) ? std::optional(state) : std::nullopt;
    // Folders still to look into, each with its parent's descriptor: descriptors and names alone,
    // no path made for any entry but what is found, since a folder may hold millions of them.
    struct Level {
        tarvik::UniqueFd descriptor;
        fs::path path;
        std::vector<std::string> folders;
    };
    std::vector<Level> levels;
    // Reads the folder open as `descriptor` at `path`, taking what it holds; false when it cannot.
    const auto look = [&](tarvik::UniqueFd descriptor, fs::path path) {
        const int listed = ::dup(descriptor.get());
        DIR* const stream = listed < 0 ? nullptr : ::fdopendir(listed);
        if (!stream) {
            if (listed >= 0)
                ::close(listed);
            return false;
        }
        std::vector<std::string> folders;
        std::vector<std::string> gitEntries;
        bool head = false;
        errno = 0;
        while (const dirent* entry = ::readdir(stream)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            if (name == ".git") {
                gitEntries.emplace_back(name);
                continue;
            }
            head = head || name == "HEAD";
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat info {};
                type = ::fstatat(descriptor.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                               S_ISDIR(info.st_mode)
                           ? DT_DIR
                           : DT_REG;
            }
            if (type == DT_DIR)
                folders.emplace_back(name);
        }
        const bool complete = errno == 0;
        ::closedir(stream);
        if (!complete)
            return false;
        // The folder is a repository: what it holds is its own.
        if (head && hasRepositoryForm(path))
            return add(path);
        for (const std::string& name : gitEntries) {
            if (!add(path / name))
                return false;
        }
        levels.push_back({std::move(descriptor), std::move(path), std::move(folders)});
        return true;
    };
    tarvik::UniqueFd top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top || !look(std::move(top), folder))
        return std::nullopt;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.folders.empty()) {
            levels.pop_back();
            continue;
        }
        const std::string name = std::move(level.folders.back());
        level.folders.pop_back();
        tarvik::UniqueFd child(
            ::openat(level.descriptor.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child) {
            // git cannot enter a folder it may not search; one it may search but not list could
            // hold a repository that git reaches by name. One replaced meanwhile by another
            // kind of entry holds nothing to look at.
            const int error = errno;
            if (error == EACCES && ::faccessat(level.descriptor.get(), name.c_str(), X_OK, AT_EACCESS) != 0)
                continue;
            if (error == ENOTDIR || error == ELOOP || error == ENOENT)
                continue;
            return std::nullopt;
        }
        fs::path path = level.path / name;
        if (!look(std::move(child), std::move(path)))
            return std::nullopt;
    }
    return state;
}

std::variant<TarvikGit::HostSettings, TarvikGit::HostRefusal> TarvikGit::hostSettings(
    const std::vector<fs::path>& repositories, const fs::path& folder,
    const std::map<std::string, std::string>& environment)
{
    // Hooks need no setting to run, and ext:: addresses, off by default, are let in by any
    // broad permission: both are turned off whatever a repository says, with the rest of them.
    std::set<std::string> keys(std::begin(alwaysOff), std::end(alwaysOff));
    std::set<std::string> localRemotes;
    std::vector<ListedSetting> persons;
    if (repositories.empty()) {
        // The person's own values, read where no repository is; without git, there are none.
        auto listed = listedSettings("/", folder, environment);
        if (auto* found = std::get_if<std::vector<ListedSetting>>(&listed)) {
            for (ListedSetting& setting : *found) {
                if (setting.scope == "system" || setting.scope == "global")
                    persons.push_back(std::move(setting));
            }
        }
    }
    for (const fs::path& repository : repositories) {
        auto listed = listedSettings(repository, folder, environment);
        if (const auto* reason = std::get_if<HostRefusal::Reason>(&listed))
            return HostRefusal{*reason, repository, {}};
        for (ListedSetting& setting : std::get<std::vector<ListedSetting>>(listed)) {
            if (setting.scope == "system" || setting.scope == "global") {
                if (repository == repositories.front())
                    persons.push_back(std::move(setting));
            } else if (setting.scope == "command") {
                continue;
            } else if (offValue(setting.key)) {
                keys.insert(setting.key);
            } else if (!isHarmless(setting.key, setting.value, folder)) {
                return HostRefusal{HostRefusal::Reason::unknownSetting, repository, setting.key};
            } else if (const auto parts = keyParts(setting.key);
                       parts && parts->section == "remote" && (parts->name == "url" || parts->name == "pushurl") &&
                       (setting.value.starts_with('/') ||
                        tarvik::text::lowercased(setting.value).starts_with("file:"))) {
                localRemotes.insert(std::string(parts->subsection));
            }
        }
    }
    HostSettings settings;
    for (const std::string& key : keys) {
        settings.emplace_back(key, std::string(*offValue(key)));
        for (const ListedSetting& own : persons)
            if (own.key == key)
                settings.emplace_back(key, own.value);
    }
    // A push to a repository on this computer starts its receive-pack there, with that
    // repository's own settings and hooks: git's environment does not go along. Such a remote is
    // one inside the folder (any other is refused above), whose hooks run no more than the
    // folder's own.
    for (const std::string& remote : localRemotes)
        settings.emplace_back("remote." + remote + ".receivepack",
                              "git -c core.hooksPath=/dev/null -c core.fsmonitor=false receive-pack");
    return settings;
}

std::optional<std::string> TarvikGit::workTreeRedirection(const fs::path& repository, const fs::path& within,
                                                          const std::map<std::string, std::string>& environment)
{
    // A repository without a work tree, or a git that fails, leaves nothing to send there.
    // Only git's closing line break is taken off: a work tree's name may end in a space.
    std::string top = hostGitOutput(repository, within, environment, {"rev-parse", "--show-toplevel"},
                                    std::size_t(64) << 10)
                          .value_or("");
    if (top.ends_with('\n'))
        top.pop_back();
    if (top.empty() || TarvikWorkspace::holds(within, top))
        return std::nullopt;
    return "core.worktree";
}

TarvikGit::TarvikGit()
    : m_runner(
          [shell = TarvikShell()](const TarvikCommand& command, const fs::path& in, std::chrono::duration<double> limit,
                                  std::stop_token stop) { return shell.run(command, in, limit, {}, std::move(stop)); })
{}

const char* TarvikGitError::what() const noexcept
{
    // The names are string literals, so the view's data is terminated.
    const std::string_view name = tarvik::rawName(kind);
    return name.empty() ? "TarvikGitError" : name.data();
}

bool TarvikGit::isRepository(const fs::path& folder)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(folder / ".git", error));
}

void TarvikGit::requireRepository(const fs::path& folder)
{
    if (!isRepository(folder))
        throw TarvikGitError::notARepository(folder.string());
    if (const auto redirected = redirection(folder))
        throw TarvikGitError::refused(*redirected + " points git at another repository");
}

std::string TarvikGit::run(std::vector<std::string> arguments, const fs::path& in, std::stop_token stop) const
{
    std::string label = "git";
    for (std::size_t i = 0; i < std::min<std::size_t>(2, arguments.size()); ++i)
        label += " " + arguments[i];
    // Paths come back and go in as they are: no C quoting of names with blanks or non-ASCII
    // letters, and a pathspec is never a glob that could reach more files than were named.
    arguments.insert(arguments.begin(), {"-c", "core.quotePath=false", "--literal-pathspecs", "--no-pager"});
    for (const auto& [key, value] : programsOff())
        arguments.insert(arguments.begin(), {"-c", key + "=" + value});
    TarvikCommand command("git", std::move(arguments), std::move(label));
    TarvikCommandResult result = m_runner(command, in, timeout, std::move(stop));
    if (result.exitCode != 0 || result.timedOut)
        throw TarvikGitError::failed(result.output.empty() ? "git failed" : result.output);
    return std::move(result.output);
}

TarvikGitStatus TarvikGit::status(const fs::path& in, std::stop_token stop) const
{
    requireRepository(in);
    return tarvik::git::readStatus(run({"status", "--porcelain=v1", "--branch", "-z"}, in, std::move(stop)));
}

std::string TarvikGit::diff(const fs::path& in, const std::vector<std::string>& paths, bool staged, std::int64_t limit,
                            std::stop_token stop) const
{
    requireRepository(in);
    std::vector<std::string> arguments{"diff", "--no-color", "--no-ext-diff", "--no-textconv"};
    if (staged)
        arguments.push_back("--staged");
    if (!paths.empty()) {
        arguments.push_back("--");
        arguments.insert(arguments.end(), paths.begin(), paths.end());
    }
    return tarvik::git::limitDiff(run(std::move(arguments), in, std::move(stop)), limit);
}

std::vector<TarvikGitCommit> TarvikGit::log(const fs::path& in, std::int64_t limit, std::stop_token stop) const
{
    requireRepository(in);
    return tarvik::git::readLog(run(
        {"log", "-z", "-n", std::to_string(std::max<std::int64_t>(limit, 0)), "--date=short", tarvik::git::logFormat},
        in, std::move(stop)));
}

void TarvikGit::stage(const std::vector<std::string>& paths, const fs::path& in, std::stop_token stop) const
{
    requireRepository(in);
    if (paths.empty())
        throw TarvikGitError::refused("nothing named to stage");
    for (const auto& path : paths) {
        if (namesWholeTree(path, in))
            throw TarvikGitError::refused(stagingEverything);
    }
    std::vector<std::string> arguments{"add", "--"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    run(std::move(arguments), in, std::move(stop));
}

std::string TarvikGit::commit(std::string_view message, const fs::path& in, std::stop_token stop) const
{
    requireRepository(in);
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(message);
    if (trimmed.empty())
        throw TarvikGitError::refused("a commit needs a message");
    if (status(in, stop).staged.empty())
        throw TarvikGitError::refused("nothing is staged");
    run({"commit", "-m", trimmed}, in, stop);
    return tarvik::text::trimmingWhitespaceAndNewlines(run({"rev-parse", "--short", "HEAD"}, in, std::move(stop)));
}

void TarvikGit::branch(std::string_view name, const fs::path& in, std::stop_token stop) const
{
    requireRepository(in);
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(name);
    if (!isPlainBranchName(trimmed))
        throw TarvikGitError::refused("that is not a usable branch name");
    run({"checkout", "-b", trimmed}, in, std::move(stop));
}

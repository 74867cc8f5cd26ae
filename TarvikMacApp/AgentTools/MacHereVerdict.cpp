/*
 * Sorts a command line into allowed, ask first or refused, and words the question the user then
 * sees. verdict has shellCommand::read split the command into invocations and words, then tests
 * them in a fixed order: off-limits names, characters that reorder the display, administrator
 * programs, and last the harms that the helpers gather in one HereHarm. Its flags are raised and
 * not lowered again while the invocations are walked, and a table turns the first that applies
 * into the reason. decision wraps verdict and makes an allowed command a question when no boundary
 * is in place.
 */
#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/AgentTools/ShellCommand.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace shellCommand = tarvik::shellCommand;
namespace text = tarvik::text;

// The judgement on a command before it runs. It reads the command as the shell will, so that
// quoting, wrappers and separators do not hide what runs; where only running the command would
// tell, it asks. The boundary around allowed commands is what holds whatever this misses.

namespace {

// Searched for anywhere inside lowercased text, so an entry must itself be lower case or it can
// never match. A hit need not be a whole word: "~/.ssh/config" and "my.sshrc" both match ".ssh".
constexpr std::array<std::string_view, 9> hereOffLimitsTexts{".ssh",     "id_rsa",         "id_ed25519",
                                                             "keychain", "login.keychain", ".aws/credentials",
                                                             ".gnupg",   ".netrc",         ".env.production"};
// Compared whole with Invocation::program, which has dropped any folder in front, so
// "/usr/bin/sudo" matches "sudo" while "sudoedit" does not.
constexpr std::array<std::string_view, 12> hereAdministratorWords{
    "sudo", "su", "doas", "csrutil", "spctl", "launchctl", "diskutil", "mkfs", "fdisk", "nvram", "systemsetup", "dscl"};
constexpr std::array<std::string_view, 6> hereDeletingWords{"rm", "rmdir", "shred", "trash", "unlink", "srm"};
// Prefixes of absolute paths that do not count as leaving the folder. The closing slash keeps
// "/usr/" from matching a sibling such as "/usrdata/x"; it also means that the bare "/usr" still
// counts as outside.
constexpr std::array<std::string_view, 9> hereSystemPaths{
    "/usr/", "/bin/", "/opt/", "/System/", "/Library/", "/private/tmp/", "/tmp/", "/dev/null", "/Applications/"};

constexpr std::string_view hereReordered = "That command holds characters that change the order in which it is shown, "
                                           "so what you read may not be what runs.";
constexpr std::string_view hereDeletes = "That command deletes files.";
constexpr std::string_view hereDecidedWhileRunning =
    "That command works out part of what it runs only while it runs, so it cannot be checked beforehand.";
constexpr std::string_view hereForcePush = "A force push overwrites what is on the remote.";
constexpr std::string_view hereRemoteDeletion = "That push deletes branches or tags on the remote.";
constexpr std::string_view hereLostWork = "That command throws away uncommitted work.";
constexpr std::string_view hereRunsOnEachFile = "That command runs another command on every file it finds.";
constexpr std::string_view hereGitSettings =
    "That command changes git's settings for this one run, and a setting can make git run another program.";
constexpr std::string_view hereOutside = "That command reaches outside the folder you chose.";
constexpr std::string_view hereEmpties = "That command empties files.";
constexpr std::string_view hereRemovesHistory =
    "That command removes git branches, tags or history, which may not come back.";
constexpr std::string_view hereWritesRepository =
    "That command changes a git repository. Only commands you allow may change git's own files, since git on this "
    "computer obeys them.";
constexpr std::string_view hereInlineCode =
    "That command runs code written into the command itself, which cannot be checked beforehand.";

// Programs that run code given on their command line, and the options that give it: letters of
// a short option cluster, and long options.
struct HereInterpreter {
    // Matched whole by hereInterpreterNamed, except that "python" also stands for its numbered
    // names.
    std::string_view name;
    // Each character is one option letter, looked for inside clusters, so "e" finds the code in
    // both "-e" and "-ne".
    std::string_view codeLetters;
    std::array<std::string_view, 2> codeOptions{};
    // Letters whose option takes the next word as its value.
    std::string_view valuedLetters{};
};
// Rows that leave out the last fields have no long code options and no letters that take a value.
// Those defaults are empty strings, which equal no written option name, since hereRunsInlineCode
// compares only names that begin with "--".
constexpr HereInterpreter hereInterpreters[] = {
    {"python", "c", {}, "WXQ"},
    {"node", "ep", {"--eval", "--print"}, "r"},
    {"nodejs", "ep", {"--eval", "--print"}, "r"},
    {"perl", "eE", {}, "IM"},
    {"ruby", "e", {}, "Ir"},
    {"sh", "c"},
    {"bash", "c"},
    {"zsh", "c"},
    {"dash", "c"},
    {"ksh", "c"},
};

template <std::size_t count>
bool hereListed(const std::array<std::string_view, count>& list, std::string_view word)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

// What one program of the command would do that cannot be taken back, in the order of the reasons.
struct HereHarm {
    bool deletes = false;
    // Raised when a word that matters to the judgement is not literal, meaning its final text is
    // known only when the shell runs it. It shares its reason with the reading's own
    // decidedWhileRunning.
    bool unreadable = false;
    bool forcePush = false;
    bool remoteDeletion = false;
    bool lostWork = false;
    bool runsOnEachFile = false;
    bool gitSettings = false;
    bool empties = false;
    bool removesHistory = false;
    // The broad flag for git: it also covers changes that can be undone, such as a commit. It
    // stands late in the table of reasons so that a more exact one, such as a force push, is shown
    // first.
    bool writesRepository = false;
    bool inlineCode = false;
};

// git subcommands that only read the repository; git skips the index refresh it may attempt
// where it cannot write.
constexpr std::string_view hereGitReaders[] = {
    "status",       "diff",         "log",           "show",        "blame",      "annotate",    "grep",
    "ls-files",     "ls-tree",      "cat-file",      "rev-parse",   "rev-list",   "describe",    "shortlog",
    "show-ref",     "for-each-ref", "name-rev",      "whatchanged", "diff-tree",  "diff-index",  "diff-files",
    "check-ignore", "check-attr",   "count-objects", "help",        "version",    "var",         "format-patch",
    "archive",      "ls-remote",    "merge-base",    "cherry",      "range-diff", "show-branch", "verify-commit",
    "verify-tag",   "fsck"};

// Whether git's `subcommand` with `arguments` (all of them as written) changes the repository.
// Subcommands that also list (branch, tag, config and their kin) read only in their listing forms;
// any other subcommand, an alias among them, may write.
bool hereGitReads(std::string_view subcommand)
{
    // The whole name must match, so an unknown or misspelt subcommand is not taken for a reader
    // and goes on to the stricter tests.
    return std::find(std::begin(hereGitReaders), std::end(hereGitReaders), subcommand) != std::end(hereGitReaders);
}

// Readers are settled first, then each subcommand with a listing form gets its own test, and
// whatever is left counts as writing. An empty argument list stands for the bare subcommand: "git
// branch" lists and gives false, while "git stash" stores changes and gives true.
bool hereGitWrites(std::string_view subcommand, const std::vector<shellCommand::Word>& arguments)
{
    if (hereGitReads(subcommand))
        return false;
    // The split goes by the leading dash alone, so the value of an option lands among the
    // positional words: in "-m note v1" both "note" and "v1" are positional.
    std::vector<std::string_view> options, positional;
    for (const auto& word : arguments)
        (word.text.starts_with('-') ? options : positional).push_back(word.text);
    // Compares each option up to its "=", so "--set-upstream-to=origin/main" is found as
    // "--set-upstream-to". Without "=" find gives npos and substr keeps the whole option.
    const auto any = [&](std::initializer_list<std::string_view> among) {
        return std::any_of(options.begin(), options.end(), [&](std::string_view option) {
            return std::find(among.begin(), among.end(), option.substr(0, option.find('='))) != among.end();
        });
    };
    // False when there are no positional words, which is why a bare "git worktree" counts as
    // writing below, while "git remote" needs its own emptiness test to count as a listing.
    const auto first = [&](std::initializer_list<std::string_view> among) {
        return !positional.empty() && std::find(among.begin(), among.end(), positional.front()) != among.end();
    };
    // A name alone creates a branch, but the same name after a listing option is only a pattern:
    // "branch topic" writes and "branch --list topic" reads. The second list covers options that
    // change something even beside a listing option.
    if (subcommand == "branch")
        return (!positional.empty() && !any({"-l", "--list", "-a", "--all", "-r", "--remotes"})) ||
               any({"-d", "-D", "-m", "-M", "-c", "-C", "-f", "-u", "-t", "--delete", "--move", "--copy", "--force",
                    "--set-upstream-to", "--unset-upstream", "--edit-description", "--track"});
    if (subcommand == "tag")
        return (!positional.empty() && !any({"-l", "--list"})) ||
               any({"-d", "-a", "-s", "-m", "-f", "-F", "-u", "--delete", "--annotate", "--sign", "--force"});
    // One positional word reads a setting and two write it: "config core.pager" gives false,
    // "config core.pager less" gives true. "config get core.pager" also has two, so the reading
    // verbs and options have to be excluded.
    if (subcommand == "config")
        return any({"--unset", "--unset-all", "--add", "--replace-all", "--rename-section", "--remove-section", "-e",
                    "--edit"}) ||
               first({"set", "unset", "rename-section", "remove-section", "edit"}) ||
               (positional.size() >= 2 && !first({"get", "list"}) &&
                !any({"--get", "--get-all", "--get-regexp", "--get-urlmatch", "-l", "--list"}));
    if (subcommand == "remote")
        return !positional.empty() && !first({"show", "get-url"});
    if (subcommand == "reflog")
        return !positional.empty() && !first({"show"});
    if (subcommand == "stash")
        return !first({"list", "show"});
    if (subcommand == "worktree")
        return !first({"list"});
    if (subcommand == "notes")
        return !positional.empty() && !first({"list", "show"});
    if (subcommand == "submodule")
        return !positional.empty() && !first({"status", "summary"});
    // Reached by commit, push, merge and anything unknown. Defaulting to true means that a new
    // reader must be added to hereGitReaders before it can pass without a question.
    return true;
}

// "--name" or any abbreviation git accepts for it ("--del" for "--delete").
bool hereGitSpells(std::string_view argument, std::string_view option)
{
    if (!argument.starts_with("--"))
        return false;
    // Takes the name between the dashes and any "=": for "--delete=x" the "=" is at 8, so 6
    // characters give "delete". Without "=" the length is huge and substr cuts it at the end of
    // the word.
    const std::string_view written = argument.substr(2, argument.find('=') - 2);
    // The test runs from the option to what was written, so "del" matches "delete" but "deleted"
    // does not. A bare "--" leaves nothing written and must be turned away, since every string
    // starts with the empty one.
    return !written.empty() && option.starts_with(written);
}

// Whether a short option cluster such as "-uf" holds `letter` before any letter that takes a value.
bool hereClusterHolds(std::string_view argument, char letter, std::string_view valued)
{
    // Long options, a lone "-" and plain words are not clusters; without this test "--force" would
    // be searched letter by letter.
    if (argument.size() < 2 || argument[0] != '-' || argument[1] == '-')
        return false;
    for (char c : argument.substr(1)) {
        if (c == letter)
            return true;
        // From a letter that takes a value on, the rest of the word is that value. With "o" as
        // such a letter, "-fo" holds 'f' but "-of" does not, as there "f" is the value of -o.
        if (valued.find(c) != std::string_view::npos)
            return false;
    }
    return false;
}

// Whether any short option cluster among `arguments` holds `letter`.
bool hereAnyCluster(const std::vector<shellCommand::Word>& arguments, char letter)
{
    return std::any_of(arguments.begin(), arguments.end(),
                       [&](const shellCommand::Word& word) { return hereClusterHolds(word.text, letter, ""); });
}

// Walks the arguments by index rather than by iterator because some options take the next word as
// their value, and that word must not be judged as an option or a ref.
void herePushHarm(const std::vector<shellCommand::Word>& arguments, HereHarm& harm)
{
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at].text;
        if (argument.starts_with("--")) {
            // The prefix test also takes in longer options such as "--force-with-lease", which
            // hereGitSpells rejects because they are longer than "force"; hereGitSpells adds the
            // abbreviations, such as "--forc".
            harm.forcePush = harm.forcePush || argument.starts_with("--force") || hereGitSpells(argument, "force");
            // Mirroring and pruning count as deletion because both remove refs on the remote that
            // have no local counterpart.
            harm.remoteDeletion = harm.remoteDeletion || hereGitSpells(argument, "delete") ||
                                  hereGitSpells(argument, "mirror") || hereGitSpells(argument, "prune");
            for (std::string_view valued : {"push-option", "repo", "receive-pack", "exec"}) {
                // With "=" the value is part of the same word, so only the form without it steps
                // over the next word: "--repo origin" skips "origin", "--repo=origin" skips
                // nothing.
                if (argument.find('=') == std::string::npos && hereGitSpells(argument, valued))
                    ++at;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            harm.forcePush = harm.forcePush || hereClusterHolds(argument, 'f', "o");
            harm.remoteDeletion = harm.remoteDeletion || hereClusterHolds(argument, 'd', "o");
            // When the first "o" ends the cluster its value is the next word, as in "-o ci.skip";
            // in "-oci.skip" the value is already attached and nothing is skipped.
            if (argument.find('o') == argument.size() - 1)
                ++at;
        } else {
            // +ref forces that one ref; :ref pushes nothing over it, which deletes it.
            harm.forcePush = harm.forcePush || argument.starts_with('+');
            harm.remoteDeletion = harm.remoteDeletion || argument.starts_with(':');
        }
    }
}

// Steps over git's global options to find the subcommand, notes whether it writes, and then looks
// for the lasting harms of the few subcommands that have them. Expects words[0] to be git itself.
void hereGitHarm(const shellCommand::Invocation& git, HereHarm& harm)
{
    const auto& words = git.words;
    std::size_t at = 1;
    while (at < words.size() && words[at].text.starts_with('-')) {
        const std::string& option = words[at].text;
        // An option that the shell has yet to expand might swallow the next word or not, so the
        // subcommand can no longer be located and the walk stops.
        if (!words[at].literal()) {
            harm.unreadable = true;
            return;
        }
        harm.gitSettings = harm.gitSettings || option == "-c" || hereGitSpells(option, "config-env");
        const bool valued = option == "-C" || option == "-c" || option == "--git-dir" || option == "--work-tree" ||
                            option == "--namespace" || option == "--config-env" || option == "--super-prefix";
        // Options with a separate value advance by two, or their value would be taken for the
        // subcommand: in "git -C sub push" the walk goes from 1 to 3 and finds "push".
        at += valued ? 2 : 1;
    }
    if (at >= words.size())
        return;
    if (!words[at].literal()) {
        harm.unreadable = true;
        return;
    }
    const std::string& subcommand = words[at].text;
    const std::vector<shellCommand::Word> arguments(words.begin() + static_cast<std::ptrdiff_t>(at) + 1, words.end());
    const bool literal = std::all_of(arguments.begin(), arguments.end(),
                                     [](const shellCommand::Word& word) { return word.literal(); });
    // Arguments known only while the command runs could turn a listing into a change.
    harm.writesRepository = harm.writesRepository ||
                            hereGitWrites(subcommand, literal ? arguments : std::vector<shellCommand::Word>{}) ||
                            (!literal && !hereGitReads(subcommand));
    constexpr std::string_view judged[] = {"push",   "reset", "checkout",   "switch", "restore", "clean",
                                           "branch", "tag",   "update-ref", "reflog", "gc",      "prune"};
    if (std::find(std::begin(judged), std::end(judged), subcommand) == std::end(judged))
        return;
    // Only reached for the judged subcommands, whose harm hangs on their exact options and refs;
    // with one of those unknown, the tests below could miss it.
    if (!literal) {
        harm.unreadable = true;
        return;
    }
    // Short forms must equal a whole word, while the long form may be abbreviated. An empty
    // longForm leaves only the exact words, as reflog needs for "expire" and "delete".
    const auto given = [&](std::initializer_list<std::string_view> shortForms, std::string_view longForm) {
        return std::any_of(arguments.begin(), arguments.end(), [&](const shellCommand::Word& word) {
            return std::find(shortForms.begin(), shortForms.end(), word.text) != shortForms.end() ||
                   (!longForm.empty() && hereGitSpells(word.text, longForm));
        });
    };
    if (subcommand == "push")
        herePushHarm(arguments, harm);
    else if (subcommand == "clean")
        harm.lostWork = true;
    else if (subcommand == "reset")
        harm.lostWork = harm.lostWork || given({}, "hard");
    else if (subcommand == "checkout")
        harm.lostWork = harm.lostWork || given({"--", ".", "-f"}, "force");
    else if (subcommand == "switch")
        harm.lostWork = harm.lostWork || given({"-f"}, "force") || given({}, "discard-changes");
    else if (subcommand == "restore") // the last commit over the files, unless it only unstages them
        harm.lostWork = harm.lostWork || given({"-W"}, "worktree") || !given({"-S"}, "staged");
    else if (subcommand == "branch") // -d alone refuses a branch whose work is not merged
        harm.removesHistory = harm.removesHistory || hereAnyCluster(arguments, 'D') ||
                              ((hereAnyCluster(arguments, 'd') || given({}, "delete")) &&
                               (hereAnyCluster(arguments, 'f') || given({}, "force")));
    else if (subcommand == "tag" || subcommand == "update-ref")
        harm.removesHistory = harm.removesHistory || hereAnyCluster(arguments, 'd') || given({}, "delete");
    else if (subcommand == "reflog")
        harm.removesHistory = harm.removesHistory || given({"expire", "delete"}, "");
    else if (subcommand == "gc")
        harm.removesHistory = harm.removesHistory || given({}, "prune");
    else // prune
        harm.removesHistory = true;
}

bool hereInterpreterNamed(std::string_view program, std::string_view name)
{
    // python3, python3.12 and the like.
    if (name == "python" && program.starts_with(name))
        return std::all_of(program.begin() + static_cast<std::ptrdiff_t>(name.size()), program.end(),
                           [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    return program == name;
}

// Whether an interpreter is given its code on the command line, among the options before its
// script or the end of its options.
bool hereRunsInlineCode(const shellCommand::Invocation& invocation)
{
    const std::string program = invocation.program();
    const auto interpreter = std::find_if(
        std::begin(hereInterpreters), std::end(hereInterpreters),
        [&](const HereInterpreter& known) { return hereInterpreterNamed(program, known.name); });
    if (interpreter == std::end(hereInterpreters))
        return false;
    for (std::size_t at = 1; at < invocation.words.size(); ++at) {
        const std::string& option = invocation.words[at].text;
        // The first word that is not an option is the script, and whatever follows belongs to that
        // script: in "python3 tool.py -c x" the loop ends at "tool.py", and its "-c" is not taken
        // for code.
        if (option == "--" || option.size() < 2 || option[0] != '-')
            return false;
        if (option.starts_with("--")) {
            const std::string_view name = std::string_view(option).substr(0, option.find('='));
            if (std::find(interpreter->codeOptions.begin(), interpreter->codeOptions.end(), name) !=
                interpreter->codeOptions.end())
                return true;
            continue;
        }
        // Letters are read from left to right because a letter that takes a value ends the
        // cluster. Code letters are tested first, so "-ic" is caught at its "c".
        for (char letter : std::string_view(option).substr(1)) {
            if (interpreter->codeLetters.find(letter) != std::string_view::npos)
                return true;
            if (interpreter->valuedLetters.find(letter) != std::string_view::npos) {
                // Skips the next word only when the letter ends the cluster. In "python3 -W ignore
                // -c x", "-W" skips "ignore" and the loop then finds "-c"; in "-Wignore" the value
                // is attached, so nothing is skipped.
                at += option.back() == letter ? 1 : 0;
                break;
            }
        }
    }
    return false;
}

void hereFindHarm(const shellCommand::Invocation& find, HereHarm& harm)
{
    // Looks at all words, as find's actions stand after its paths and tests. The command after
    // -exec is not judged here: the reading lists it as an invocation of its own, so an rm there
    // raises deletes as well.
    for (std::size_t at = 1; at < find.words.size(); ++at) {
        const shellCommand::Word& word = find.words[at];
        // A file named "-delete" matched by a pattern would become an action.
        harm.unreadable = harm.unreadable || !word.literal();
        harm.deletes = harm.deletes || word.text == "-delete";
        harm.runsOnEachFile = harm.runsOnEachFile || word.text == "-exec" || word.text == "-execdir" ||
                              word.text == "-ok" || word.text == "-okdir";
    }
}

// A relative path is never outside by this test; ".." and "~" are left to leavesFolder.
bool hereOutsidePath(std::string_view path)
{
    return path.starts_with('/') && std::none_of(hereSystemPaths.begin(), hereSystemPaths.end(),
                                                 [&](auto system) { return path.starts_with(system); });
}

} // namespace

// Gives the first word of each invocation as written, folder included, so "sudo /bin/rm x" yields
// "sudo" and "/bin/rm". front() relies on the reading never recording an invocation without words.
std::vector<std::string> TarvikMacHere::words(std::string_view command)
{
    std::vector<std::string> words;
    for (const auto& invocation : shellCommand::read(command).invocations)
        words.push_back(invocation.words.front().text);
    return words;
}

bool TarvikMacHere::leavesFolder(std::string_view command)
{
    // Looks at the raw text, so ".." counts wherever it stands, in a revision range such as "a..b"
    // too.
    if (command.find("~/") != std::string_view::npos || command.find("..") != std::string_view::npos)
        return true;
    const auto pieces = text::splitDroppingEmpty(command, ' ');
    if (std::any_of(pieces.begin(), pieces.end(), hereOutsidePath))
        return true;
    // The same again on the words the shell will see, redirection targets and values after "=" too.
    for (const auto& word : shellCommand::read(command).words) {
        const std::string_view written = word.text;
        const auto equals = written.find('=');
        // Written without its quotes, a path like "/Users/me/My Files" is one word here, while the
        // split at spaces above sees pieces that begin with a quote mark. The part after "="
        // catches "--output=/Users/me/x", which does not itself begin with a slash.
        if (written.starts_with('~') || written.find("~/") != std::string_view::npos ||
            written.find("..") != std::string_view::npos || hereOutsidePath(written) ||
            (equals != std::string_view::npos && hereOutsidePath(written.substr(equals + 1))))
            return true;
    }
    return false;
}

TarvikMacHere::Verdict TarvikMacHere::verdict(std::string_view command)
{
    const std::string lower = text::lowercased(command);
    const shellCommand::Reading reading = shellCommand::read(command);
    // Comes before everything else because this is the one outcome that consent cannot lift;
    // tested later, a command that also deletes would only be asked about. The raw text and the
    // separate words are both searched, so a name broken up by quotes is still found.
    for (auto offLimits : hereOffLimitsTexts) {
        const bool reached = lower.find(offLimits) != std::string::npos ||
                             std::any_of(reading.words.begin(), reading.words.end(),
                                         [&](const shellCommand::Word& word) {
                                             return text::lowercased(word.text).find(offLimits) != std::string::npos;
                                         });
        if (reached)
            return Verdict::refused(
                "That command reaches for " + std::string(offLimits) +
                ", and keys and passwords are off limits on this computer whatever else is allowed.");
    }
    if (text::hasBidiControls(command))
        return Verdict::ask(std::string(hereReordered));

    // Wrapped programs have invocations of their own, so "env sudo ls" is caught at its second
    // one. This loop runs over all of them before any harm is gathered, so "rm x; sudo ls" asks
    // about sudo and not about the deletion.
    for (const auto& invocation : reading.invocations) {
        const std::string program = invocation.program();
        if (hereListed(hereAdministratorWords, program))
            return Verdict::ask(program +
                                " asks for administrator rights over the whole machine, not just this folder.");
    }
    HereHarm harm;
    for (const auto& invocation : reading.invocations) {
        const std::string program = invocation.program();
        harm.deletes = harm.deletes || hereListed(hereDeletingWords, program);
        harm.empties = harm.empties || program == "truncate";
        harm.inlineCode = harm.inlineCode || hereRunsInlineCode(invocation);
        if (program == "git")
            hereGitHarm(invocation, harm);
        else if (program == "find")
            hereFindHarm(invocation, harm);
    }
    // A second net over the raw text, apart from the invocations. It also finds these phrases
    // where they are only an argument, so a command that merely echoes "git clean" asks too.
    harm.forcePush = harm.forcePush ||
                     (lower.find("git push") != std::string::npos && lower.find("--force") != std::string::npos);
    harm.lostWork = harm.lostWork || lower.find("git reset --hard") != std::string::npos ||
                    lower.find("git clean") != std::string::npos;

    // The order is the priority, since only the first row that applies is shown: "rm /Users/me/x"
    // both deletes and reaches outside, and the user reads about the deletion. A new flag in
    // HereHarm has no effect until it has a row here.
    const std::pair<bool, std::string_view> reasons[] = {
        {harm.deletes, hereDeletes},
        {reading.decidedWhileRunning || harm.unreadable, hereDecidedWhileRunning},
        {harm.forcePush, hereForcePush},
        {harm.remoteDeletion, hereRemoteDeletion},
        {harm.lostWork, hereLostWork},
        {harm.runsOnEachFile, hereRunsOnEachFile},
        {harm.gitSettings, hereGitSettings},
        {harm.empties || reading.emptiesFiles, hereEmpties},
        {harm.removesHistory, hereRemovesHistory},
        {harm.writesRepository, hereWritesRepository},
        {harm.inlineCode, hereInlineCode},
        {leavesFolder(command), hereOutside},
    };
    for (const auto& [applies, reason] : reasons) {
        if (applies)
            return Verdict::ask(std::string(reason));
    }
    return Verdict::allowed();
}

TarvikMacHere::Verdict TarvikMacHere::decision(std::string_view command, bool boundaryInPlace)
{
    Verdict judged = verdict(command);
    // Only an allowed verdict is changed; a refusal must stay a refusal, and a question keeps its
    // more exact reason.
    if (judged.kind() == Verdict::Kind::allowed && !boundaryInPlace)
        return Verdict::ask("No boundary is in place on this computer, so every command asks first.");
    return judged;
}

std::string TarvikMacHere::consentText(const TarvikMacPermission& permission)
{
    // An outside action is shown without the sentence about running with full rights. Either way
    // the command goes through showingHiddenCharacters, so the user consents to the text with such
    // characters made visible.
    if (permission.kind == TarvikMacPermission::Kind::outsideAction)
        return permission.reason + "\n\n" + text::showingHiddenCharacters(permission.command);
    return permission.reason + "\n\nIf you allow it, this runs with your full rights, as you:\n\n" +
           text::showingHiddenCharacters(permission.command);
}

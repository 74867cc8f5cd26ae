/*
 * Reads a command line the way a shell would and lists each program it would start, with the words
 * it is given. readAtDepth gathers tokens into simple commands and hands each to follow, which
 * records it and then peels off wrappers such as env or sudo to reach the program behind them.
 * Shells with a command string lead through followShell back into readAtDepth one level deeper,
 * and find's actions lead back into follow. All of them add to a Reading, and whatever cannot be
 * known beforehand sets its decidedWhileRunning flag.
 */
#include "TarvikMacApp/AgentTools/ShellCommand.hpp"
#include "TarvikMacApp/AgentTools/ShellTokens.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace tarvik::shellCommand {
namespace {

// A shell started with a command string can start another; past this depth the reading gives up.
constexpr int deepestShell = 8;

// NAME=value, NAME+=value or NAME[index]=value: sets a variable instead of naming a program.
bool isAssignment(std::string_view text)
{
    // The first "=" ends the name, so "A=b=c" sets A. The name is then trimmed: "PATH+=x" leaves
    // "PATH", "list[2]=x" leaves "list", while "./run=x" leaves "./run", which is a program and
    // not a variable.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    std::string_view name = text.substr(0, equals);
    if (name.ends_with('+'))
        name.remove_suffix(1);
    if (name.ends_with(']') && name.find('[') != std::string_view::npos)
        name = name.substr(0, name.find('['));
    return isName(name);
}

// Words that start, continue or end a compound command rather than name a program.
constexpr std::array<std::string_view, 15> shellKeywords{"!",  "{",    "}",     "if",    "then", "else", "elif",  "fi",
                                                         "do", "done", "while", "until", "in",   "esac", "coproc"};
// Keywords after which the rest of the simple command is a name, words or a test, never a program.
constexpr std::array<std::string_view, 4> shellListKeywords{"for", "select", "case", "[["};

// Programs that run the program named after their own options.
struct Wrapper {
    std::string_view name;
    std::string_view valued;                  // short options that take a value
    std::vector<std::string_view> valuedLong; // long options that take the next word when written without "="
    // Timeout has one, its duration: in "timeout 5 rm x" the word "5" is dropped along with the
    // wrapper, and "rm" comes next.
    std::size_t operands = 0;                 // words between the options and the program
};

// The result points into a static table, so it stays valid and nobody frees it; null means that
// the program wraps nothing. A missing value option in a row would make its value look like the
// wrapped program.
const Wrapper* wrapperNamed(std::string_view name)
{
    static const Wrapper wrappers[] = {
        {"command", "", {}},
        {"builtin", "", {}},
        {"env", "uCS", {"--unset", "--chdir", "--split-string"}},
        {"exec", "a", {}},
        {"nice", "n", {"--adjustment"}},
        {"nohup", "", {}},
        {"time", "fo", {"--format", "--output"}},
        {"xargs",
         "adEILnPs",
         {"--arg-file", "--delimiter", "--max-args", "--max-procs", "--max-chars", "--process-slot-var"}},
        {"sudo",
         "CDghpRrTtUu",
         {"--close-from", "--chdir", "--group", "--host", "--prompt", "--chroot", "--role", "--command-timeout",
          "--type", "--other-user", "--user"}},
        {"doas", "Cu", {}},
        {"timeout", "ks", {"--kill-after", "--signal"}, 1},
        {"busybox", "", {}},
        {"noglob", "", {}},
        {"nocorrect", "", {}},
        {"-", "", {}},
    };
    const auto found = std::find_if(std::begin(wrappers), std::end(wrappers),
                                    [&](const Wrapper& wrapper) { return wrapper.name == name; });
    return found == std::end(wrappers) ? nullptr : found;
}

constexpr std::array<std::string_view, 8> shellPrograms{"sh", "bash", "zsh", "dash", "ksh", "mksh", "ash", "fish"};

Reading readAtDepth(std::string_view command, int depth);

void merge(Reading& into, Reading&& from)
{
    into.invocations.insert(into.invocations.end(), std::make_move_iterator(from.invocations.begin()),
                            std::make_move_iterator(from.invocations.end()));
    into.words.insert(into.words.end(), std::make_move_iterator(from.words.begin()),
                      std::make_move_iterator(from.words.end()));
    // Doubt inside a nested command string is doubt about the whole command, so the flag is kept
    // once either side has it.
    into.decidedWhileRunning = into.decidedWhileRunning || from.decidedWhileRunning;
}

// A shell runs its command string, a script file, or whatever comes in on its input.
void followShell(const std::vector<Word>& words, Reading& reading, int depth)
{
    bool commandString = false;
    bool fromInput = false;
    std::size_t at = 1;
    while (at < words.size() && words[at].literal()) {
        const std::string& option = words[at].text;
        // Ends the shell's own options; the next word is the command string or the script.
        if (option == "--" || option == "-") {
            ++at;
            break;
        }
        if (option == "--version" || option == "--help")
            return;
        if (option.starts_with("--")) {
            at += option == "--rcfile" || option == "--init-file" ? 2 : 1;
            continue;
        }
        if (option.size() < 2 || (option[0] != '-' && option[0] != '+'))
            break;
        // Only a leading "-" turns these on, and the letter may sit anywhere in the cluster, so
        // "-lc" counts as "-c". The string itself comes after all options, which is why the loop
        // goes on.
        if (option[0] == '-') {
            commandString = commandString || option.find('c') != std::string::npos;
            fromInput = fromInput || option.find('s') != std::string::npos;
        }
        // -o and -O name a shell option in the next word.
        at += option.find_first_of("oO") == option.size() - 1 ? 2 : 1;
    }
    if (commandString) {
        if (at >= words.size())
            return;
        // Bounds the recursion, and reports the string as undecided instead of dropping it
        // silently.
        if (depth >= deepestShell) {
            reading.decidedWhileRunning = true;
            return;
        }
        merge(reading, readAtDepth(words[at].text, depth + 1));
        return;
    }
    // Without a script or a string the shell takes its commands from its input, as in "curl ... |
    // sh". A named script file adds nothing here, as its contents are not read.
    if (fromInput || at >= words.size())
        reading.decidedWhileRunning = true;
}

void follow(std::vector<Word> words, Reading& reading, int depth);

// find runs the command after each -exec (and its kin) up to the ";" or "+" that ends it.
void followFindActions(const std::vector<Word>& words, Reading& reading, int depth)
{
    for (std::size_t at = 1; at < words.size(); ++at) {
        const std::string& action = words[at].text;
        if (action != "-exec" && action != "-execdir" && action != "-ok" && action != "-okdir")
            continue;
        std::vector<Word> command;
        // Stops on the terminator and the outer loop steps past it, so several actions in one find
        // are each followed. An action with no command gives an empty list, which follow ignores.
        for (++at; at < words.size() && words[at].text != ";" && words[at].text != "+"; ++at)
            command.push_back(words[at]);
        follow(std::move(command), reading, depth);
    }
}

// Records the program of `words` and, through wrappers, each program it runs in turn.
void follow(std::vector<Word> words, Reading& reading, int depth)
{
    // Each round records one program and removes at least its own word, so the loop ends. "env A=1
    // nice -n 5 rm x" records env, then nice, then "rm x", and returns there because rm is not a
    // wrapper.
    while (!words.empty()) {
        reading.invocations.push_back({words});
        const std::string program = reading.invocations.back().program();
        // The invocation is already recorded, so callers still see it even though what it will run
        // is unknown.
        if (!words.front().literal() || program == "eval") {
            reading.decidedWhileRunning = true;
            return;
        }
        if (std::find(shellPrograms.begin(), shellPrograms.end(), program) != shellPrograms.end()) {
            followShell(words, reading, depth);
            return;
        }
        if (program == "find") {
            followFindActions(words, reading, depth);
            return;
        }
        const Wrapper* wrapper = wrapperNamed(program);
        if (!wrapper)
            return;
        std::size_t at = 1;
        while (at < words.size()) {
            // An option that is still to be expanded might take a value or be the program itself,
            // so the next program cannot be located.
            if (!words[at].literal()) {
                reading.decidedWhileRunning = true;
                return;
            }
            const std::string& option = words[at].text;
            if (option == "--") {
                ++at;
                break;
            }
            // Env takes variables between its options and the program, so these are stepped over
            // instead of being taken for the program.
            if (program == "env" && (option == "-" || isAssignment(option))) {
                ++at;
                continue;
            }
            if (option.starts_with("--")) {
                const std::string_view name = std::string_view(option).substr(0, option.find('='));
                // The value is itself split into a command line, which is not followed here, so
                // the reading reports it as undecided.
                if (program == "env" && name == "--split-string") {
                    reading.decidedWhileRunning = true;
                    return;
                }
                const bool valued = option.find('=') == std::string::npos &&
                                    std::find(wrapper->valuedLong.begin(), wrapper->valuedLong.end(), name) !=
                                        wrapper->valuedLong.end();
                at += valued ? 2 : 1;
                continue;
            }
            if (option.size() < 2 || option[0] != '-')
                break;
            // "command -v rm" only says where rm is.
            if (program == "command" && option.find_first_of("vV") != std::string::npos)
                return;
            if (program == "env" && option.find('S') != std::string::npos) {
                reading.decidedWhileRunning = true;
                return;
            }
            // In a cluster of letters the first that takes a value takes the rest, or the next word.
            at += !wrapper->valued.empty() && option.find_first_of(wrapper->valued, 1) == option.size() - 1 ? 2 : 1;
        }
        // A value option at the end of the words can carry the index past them, and erasing beyond
        // the end would be undefined.
        at = std::min(at + wrapper->operands, words.size());
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

Reading readAtDepth(std::string_view command, int depth)
{
    Reading reading;
    const auto tokens = shellCommand::tokens(command, reading.decidedWhileRunning);

    std::vector<Word> simple;
    bool atStart = true;
    bool listWords = false;
    bool targetNext = false;
    bool functionNameNext = false;
    bool overwrites = false;
    const auto finish = [&] {
        // With nothing to write, a redirection leaves its target empty: "> log" and ": > log"
        // count, "echo x > log" does not. It has to be worked out before simple is moved into
        // follow.
        const bool onlyRedirects = simple.empty() || (simple.front().literal() &&
                                                      (simple.front().text == ":" || simple.front().text == "true"));
        // The exchange stands left of onlyRedirects so that it also clears the mark for a command
        // that does write; otherwise a later ":" would inherit it.
        reading.emptiesFiles = reading.emptiesFiles || (std::exchange(overwrites, false) && onlyRedirects);
        if (!simple.empty())
            follow(std::exchange(simple, {}), reading, depth);
        atStart = true;
        listWords = false;
        targetNext = false;
        functionNameNext = false;
    };
    for (const auto& token : tokens) {
        if (token.kind == Token::Kind::separator) {
            finish();
            continue;
        }
        if (token.kind != Token::Kind::word) {
            const std::string& written = token.word.text;
            // Appending with ">>" is not in this list because it keeps what the file holds.
            overwrites = overwrites || written == ">" || written == ">|" || written == "&>";
            targetNext = true;
            continue;
        }
        // Recorded before any skipping, so redirection targets, loop words and assignments are
        // also there for callers that search for paths.
        reading.words.push_back(token.word);
        if (std::exchange(targetNext, false) || listWords || std::exchange(functionNameNext, false))
            continue;
        if (atStart) {
            // Leaves atStart set, as the program may still follow: "A=1 B=2 rm x" becomes the
            // simple command "rm x".
            if (isAssignment(token.word.text))
                continue;
            // A shell takes a quoted "if" for a program name, so keywords count only when
            // unquoted. After one of them atStart stays set, which is how "if rm x" leads to "rm".
            if (!token.quoted) {
                const std::string& text = token.word.text;
                if (std::find(shellKeywords.begin(), shellKeywords.end(), text) != shellKeywords.end())
                    continue;
                if (std::find(shellListKeywords.begin(), shellListKeywords.end(), text) != shellListKeywords.end()) {
                    // Holds until the next separator: in "for f in a b; do rm x" the words up to
                    // ";" are passed over, then "do" is a keyword and "rm" the program.
                    listWords = true;
                    continue;
                }
                if (text == "function") {
                    functionNameNext = true;
                    continue;
                }
            }
            atStart = false;
        }
        simple.push_back(token.word);
    }
    // The last command has no separator after it, so it is closed here.
    finish();
    return reading;
}

} // namespace

std::string Invocation::program() const
{
    // Needs at least one word, which follow ensures by recording only lists that are not empty.
    // "/bin/rm" and "=rm" both give "rm", so callers can compare plain names.
    std::string_view written = words.front().text;
    // zsh reads =name as the path of the program name.
    if (written.starts_with('='))
        written.remove_prefix(1);
    const auto slash = written.rfind('/');
    return std::string(slash == std::string_view::npos ? written : written.substr(slash + 1));
}

Reading read(std::string_view command)
{
    return readAtDepth(command, 0);
}

} // namespace tarvik::shellCommand

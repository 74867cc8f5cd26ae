/*
 * Writes and reads the text that surrounds a shell command in a conversation. Before a run, `rule`
 * tells the model how to ask for a command, and `command` splits such a request off the reply.
 * After a run, the same result is written twice: `note` formats it for the person and
 * `observation` for the model. Both redact as their last step, once the whole text is assembled.
 */
#include "TarvikMacApp/AgentTools/ComputerUse.hpp"

#include "TarvikKit/Trust/Content.hpp"
#include "TarvikKit/Trust/SecretScanner.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <string_view>
#include <vector>

namespace text = tarvik::text;

namespace {

constexpr std::string_view computerUseFence = "```";
// Shared by the brief and the parser, so the mark the model is told to write is the one looked
// for.
constexpr std::string_view computerUseRunMark = "@run";

bool computerUseIsBlank(std::string_view line)
{
    return text::trimmingWhitespace(line).empty();
}

bool computerUseIsRunLine(std::string_view line)
{
    return text::trimmingWhitespace(line).starts_with(computerUseRunMark);
}

} // namespace

std::optional<std::string> TarvikMacComputerUse::rule(int commandsLeft)
{
    if (commandsLeft < 1)
        return std::nullopt;
    return std::string(
               "You have a Cloud Computer: a real Linux machine, yours for this conversation, separate from the "
               "person's own computer.\n\nIf a `run_command` tool is available to you, use it. That is the normal "
               "way to run something here.\n\nOnly if you have no such tool, finish your reply with one final line, "
               "exactly:\n\n") +
           std::string(computerUseRunMark) +
           " <the shell command>\n\nand say nothing after it.\n\nEither way: the command runs and you are given its "
           "output to carry on from, so ask for one thing at a time rather than guessing at a chain of them. "
           "Whatever you write before running is shown to the person first, so say what you are about to do and "
           "why. You may run " +
           std::to_string(commandsLeft) +
           " more command(s) in this message — when running something is the honest way to answer, not to do work "
           "you could simply do in your reply.";
}

// Splits the reply into lines, finds the last one that is not blank and takes what follows the
// mark as the command. The views point into `reply`, so no line is copied until the visible text
// is joined.
std::pair<std::string, std::optional<std::string>> TarvikMacComputerUse::command(const std::string& reply)
{
    // Only line feeds split lines here: a carriage return stays part of its line.
    std::vector<std::string_view> lines;
    std::string_view rest = reply;
    for (;;) {
        // Without a further line feed, `substr` takes all that remains, so text ending in a line
        // feed gives a final empty line: "a\n" becomes "a" and "".
        const auto feed = rest.find('\n');
        lines.push_back(rest.substr(0, feed));
        if (feed == std::string_view::npos)
            break;
        rest.remove_prefix(feed + 1);
    }
    // `last` ends one past the last line with text; reaching the beginning means the reply is
    // blank throughout.
    auto last = lines.end();
    while (last != lines.begin() && computerUseIsBlank(*(last - 1)))
        --last;
    if (last == lines.begin())
        return {reply, std::nullopt};
    const std::string lastLine = text::trimmingWhitespace(*(last - 1));
    if (!lastLine.starts_with(computerUseRunMark))
        return {reply, std::nullopt};
    std::string command = text::trimmingWhitespace(std::string_view(lastLine).substr(computerUseRunMark.size()));
    // A mark with nothing after it asks for nothing, so the reply stays whole, mark included.
    if (command.empty())
        return {reply, std::nullopt};

    // Removes the whole run of marked and blank lines at the end, though only the last command is
    // returned: "Look.\n@run ls\n@run pwd" gives "Look." and "pwd".
    while (!lines.empty() && (computerUseIsBlank(lines.back()) || computerUseIsRunLine(lines.back())))
        lines.pop_back();
    std::string visible;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0)
            visible += '\n';
        visible += lines[index];
    }
    return {text::trimmingWhitespaceAndNewlines(visible), std::move(command)};
}

std::string TarvikMacComputerUse::note(const std::string& command, const TarvikComputerRun& result)
{
    std::string note = std::string(computerUseFence) + "bash\n$ " + command + "\n" + std::string(computerUseFence);
    std::string output;
    for (const std::string* stream : {&result.standardOutput, &result.standardError}) {
        // A stream of nothing but whitespace is skipped, so `output` can stay empty and lead to
        // the "no output" sentence below.
        if (text::trimmingWhitespaceAndNewlines(*stream).empty())
            continue;
        if (!output.empty())
            output += '\n';
        output += *stream;
    }
    // The limit covers both streams together, standard output first, and counts graphemes, so the
    // cut does not split a visible character.
    if (text::graphemeCount(output) > 4000)
        output = text::prefix(output, 4000) + "\n… (truncated)";
    if (!output.empty())
        note += "\n" + std::string(computerUseFence) + "\n" + output + "\n" + std::string(computerUseFence);
    if (result.exitCode != 0)
        note += "\nExit code " + std::to_string(result.exitCode) + ".";
    if (output.empty() && result.exitCode == 0)
        note += "\nRan, with no output.";
    // Redacting the finished note covers the command line as well as the output.
    return TarvikSecretScanner::redact(note).text;
}

std::string TarvikMacComputerUse::observation(const std::string& command, const TarvikComputerRun& result, bool here)
{
    std::string observation = std::string("You ran this on ") +
                              (here ? "this computer, the person's own" : "the Cloud Computer") + ":\n\n$ " + command;
    observation += "\n\nexit code: " + std::to_string(result.exitCode);
    // What the command printed is data for the model, whoever wrote it, never the person's words.
    const auto printed = [](const std::string& stream, std::int64_t kept, const char* source) {
        return stream.empty() ? std::string("(empty)")
                              : TarvikContent{text::prefix(stream, kept), TarvikTrust::toolResult, source, std::nullopt}
                                    .rendered();
    };
    // Each stream has its own limit, unlike in the note, so long standard output cannot crowd out
    // the errors.
    observation += "\nstdout:\n" + printed(result.standardOutput, 4000, "standard output");
    observation += "\nstderr:\n" + printed(result.standardError, 2000, "standard error");
    observation += "\n\nCarry on from that. The person can already see the command and its output, so do not repeat "
                   "them back — say what it means and what you are doing next.";
    // Secrets held in the keychain are taken out first, then the scanner goes over what remains;
    // both see the command as well as its output.
    return TarvikSecretScanner::redact(TarvikKeychain::withoutStoredSecrets(std::move(observation))).text;
}

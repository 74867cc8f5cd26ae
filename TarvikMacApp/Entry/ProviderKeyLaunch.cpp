/*
 * Takes one provider key from an input descriptor and hands it to the code that keeps it. The
 * provider named on the command line is looked up in a fixed table, whose entry carries the
 * storing function and the name shown to the person. The run reads a single bounded line with the
 * terminal's echo off, trims it and calls that function; an empty result means removal. The echo
 * guard's scope ends before the outcome is reported, so the terminal has its old settings back by
 * then.
 */
#include "TarvikMacApp/Entry/ProviderKeyLaunch.hpp"

#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/ProviderKeys.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>

namespace {

// `store` gets the empty string for a removal; when it returns false, the run reports a refusal
// and ends with 1.
struct ProviderKeyTarget {
    const char* name;
    const char* shownAs;
    std::function<bool(const std::string& key)> store;
};

const std::array<ProviderKeyTarget, 5>& providerKeyTargets()
{
    // Static, so the pointer that run keeps into this table stays valid, and the entries are built
    // once, on the first call.
    static const std::array<ProviderKeyTarget, 5> targets{{
        {"anthropic", "Anthropic",
         [](const std::string& key) {
             const TarvikAppBuilderAgent agent(key, std::make_shared<tarvik::http::CurlHttpClient>());
             // A constructor returns no result, so success is read from the configured state
             // afterwards: it must be true after a key and false after an empty one.
             return TarvikAppBuilderAgent::isAnthropicConfigured() == !key.empty();
         }},
        {"openai", "OpenAI", [](const std::string& key) { return TarvikOpenAIConfig::setAPIKey(key); }},
        {"xai", "xAI", [](const std::string& key) { return TarvikXAIConfig::setAPIKey(key); }},
        {"kimi", "Moonshot", [](const std::string& key) { return TarvikKimiConfig::setAPIKey(key); }},
        {"kie", "Kie.ai", [](const std::string& key) { return TarvikKieConfig::setAPIKey(key); }},
    }};
    return targets;
}

// Keeps a terminal from showing what is typed until the key has been read.
class EchoOff {
public:
    explicit EchoOff(int descriptor) : m_descriptor(descriptor)
    {
        // A pipe or a file is no terminal, so m_restore stays false and the input is read as it
        // comes, without a prompt.
        if (::isatty(descriptor) && ::tcgetattr(descriptor, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH also drops input typed before the echo went off. The destructor restores
            // the settings only if this call succeeded.
            m_restore = ::tcsetattr(descriptor, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff()
    {
        // The flush drops what is still unread of an overlong line, so that it does not reach the
        // shell as a command.
        if (m_restore)
            ::tcsetattr(m_descriptor, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool active() const { return m_restore; }

private:
    int m_descriptor;
    termios m_saved{};
    bool m_restore = false;
};

enum class LineRead { line, tooLong, failed };

// One line of at most `limit` bytes, without its line end; the end of the input ends it too.
LineRead readKeyLine(int descriptor, std::size_t limit, std::string& line)
{
    char byte = 0;
    for (;;) {
        // One byte at a time, so nothing after the line end is taken from the descriptor.
        const ssize_t got = ::read(descriptor, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return LineRead::failed;
        // Tested before the length: with a limit of 4096, a line of exactly 4096 bytes passes,
        // while a 4097th byte before the line end gives tooLong.
        if (got == 0 || byte == '\n')
            return LineRead::line;
        if (line.size() == limit)
            return LineRead::tooLong;
        line += byte;
    }
}

} // namespace

std::variant<TarvikProviderKeyLaunch, std::string> TarvikProviderKeyLaunch::from(
    const tarvik::LaunchArguments& arguments)
{
    const auto named = arguments.value("-providerkey");
    for (const auto& target : providerKeyTargets()) {
        // When no value follows the flag, `named` is empty and equals no name, so that case
        // reaches the sentence below too.
        if (named == target.name)
            return TarvikProviderKeyLaunch{target.name};
    }
    return std::string("-providerkey needs the provider after it: anthropic, openai, xai, kimi or kie.");
}

int TarvikProviderKeyLaunch::run(int input, std::FILE* out, std::FILE* errors) const
{
    const ProviderKeyTarget* target = nullptr;
    for (const auto& known : providerKeyTargets()) {
        if (provider == known.name)
            target = &known;
    }
    if (!target)
        return 2;
    std::string line;
    LineRead read = LineRead::failed;
    {
        const EchoOff quiet(input);
        if (quiet.active()) {
            std::fprintf(out, "Paste the %s key and press Enter (an empty line removes it): ", target->shownAs);
            std::fflush(out);
        }
        read = readKeyLine(input, longestKey, line);
        // The Enter key was not echoed either, so the prompt's line is ended here.
        if (quiet.active())
            std::fputs("\n", out);
    }
    if (read == LineRead::failed) {
        std::fprintf(errors, "The key could not be read from standard input.\n");
        return 1;
    }
    if (read == LineRead::tooLong) {
        std::fprintf(errors, "That line is longer than any %s key (over %zu characters), so nothing was stored.\n",
                     target->shownAs, longestKey);
        return 1;
    }
    const std::string key = tarvik::text::trimmingWhitespaceAndNewlines(line);
    if (!target->store(key)) {
        std::fprintf(errors, "This computer refused to keep the %s key.\n", target->shownAs);
        return 1;
    }
    std::fprintf(out,
                 key.empty() ? "Removed the %s key from this computer.\n" : "Stored the %s key on this computer.\n",
                 target->shownAs);
    std::fflush(out);
    return 0;
}

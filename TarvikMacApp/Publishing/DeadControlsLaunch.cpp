#include "TarvikMacApp/Publishing/DeadControlsLaunch.hpp"

#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UniqueFd.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Publishing/DeadControlScan.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace deadControlsLaunch {

namespace fs = std::filesystem;

// The whole file, read through a descriptor opened without following a link; nothing when it
// cannot be read or is larger than the limit.
std::optional<std::string> readSource(const fs::path& path)
{
    const tarvik::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > TarvikDeadControlsLaunch::largestFile)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const auto got = ::read(file.get(), text.data() + done, text.size() - done);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    return text;
}

// File names and labels come from the folder: one line each, unable to steer the terminal.
std::string shown(std::string_view text)
{
    return tarvik::text::terminalText(text);
}

// One line of the report: where, what and why.
struct Reported {
    std::int64_t line;
    std::string label;
    std::string reason;
};

// Buttons whose action is given as an empty trailing closure, the commonest way to write a button
// that does nothing ("Button(\"Save\") { }", and "Button { } label: { … }"), which the scan of
// action arguments does not read. Searched in the text with its comments blanked.
std::vector<Reported> emptyButtons(std::string_view source)
{
    static const std::array<std::string_view, 2> patterns{
        R"re(\bButton\s*\((?:[^()"]|"(?:[^"\\]|\\.)*"|\([^()]*\))*\)\s*\{\s*\})re",
        R"re(\bButton\s*\{\s*\}(?=\s*label\s*:))re",
    };
    const std::string text = TarvikDeadControlScan::withoutComments(source);
    std::vector<Reported> found;
    for (const std::string_view pattern : patterns) {
        std::vector<tarvik::text::RegexMatch> matches;
        try {
            matches = tarvik::text::Regex(pattern).allMatches(text);
        } catch (const tarvik::text::RegexError&) {
            // Text the engine gives up on is reported by the scan alone.
            continue;
        }
        for (const auto& match : matches) {
            const auto range = match.range();
            const std::string_view matched = std::string_view(text).substr(range.location, range.length);
            const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(range.location),
                                             '\n');
            found.push_back(
                {line, tarvik::text::trimmingWhitespaceAndNewlines(matched), TarvikL10n::s("dead.reason.emptybutton")});
        }
    }
    return found;
}

} // namespace deadControlsLaunch

std::optional<TarvikDeadControlsLaunch> TarvikDeadControlsLaunch::from(const tarvik::LaunchArguments& arguments)
{
    using namespace deadControlsLaunch;
    if (!arguments.has("-deadcontrols"))
        return std::nullopt;
    return TarvikDeadControlsLaunch{arguments.value("-deadcontrols").value_or("")};
}

int TarvikDeadControlsLaunch::run(std::FILE* out, std::FILE* err) const
{
    using namespace deadControlsLaunch;
    const auto unreadable = [&] {
        std::fprintf(err, "%s cannot be read.\n", shown(input.string()).c_str());
        return 2;
    };
    std::error_code error;
    const auto status = fs::symlink_status(input, error);
    std::vector<fs::path> files;
    bool moreFiles = false;
    if (!error && fs::is_regular_file(status)) {
        files.push_back(input);
    } else if (!error && fs::is_directory(status)) {
        // The walk ends at the limit, so a folder of any size costs no more than the limit.
        fs::recursive_directory_iterator walk(input, fs::directory_options::none, error);
        for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
            if (!walk->is_regular_file(error) || walk->is_symlink(error) || walk->path().extension() != ".swift")
                continue;
            if (files.size() == mostFiles) {
                moreFiles = true;
                break;
            }
            files.push_back(walk->path());
        }
    } else {
        return unreadable();
    }
    if (error)
        return unreadable();
    std::sort(files.begin(), files.end());
    if (moreFiles)
        std::fprintf(err, "Only the first %zu files found were scanned; the folder holds more.\n", mostFiles);
    std::size_t found = 0;
    for (const auto& path : files) {
        const auto source = readSource(path);
        if (!source && fs::is_regular_file(status))
            return unreadable();
        if (!source) {
            std::fprintf(err, "%s was not scanned: it cannot be read or is larger than 10 MiB.\n",
                         shown(path.string()).c_str());
            continue;
        }
        std::vector<Reported> reported;
        for (const auto& finding : TarvikDeadControlScan::scan(*source, path.string()))
            reported.push_back({finding.line, finding.label, finding.reason()});
        const auto buttons = emptyButtons(*source);
        reported.insert(reported.end(), buttons.begin(), buttons.end());
        std::stable_sort(reported.begin(), reported.end(),
                         [](const Reported& a, const Reported& b) { return a.line < b.line; });
        for (const auto& finding : reported) {
            std::fprintf(out, "%s:%lld: %s: %s\n", shown(path.string()).c_str(), static_cast<long long>(finding.line),
                         shown(finding.label).c_str(), shown(finding.reason).c_str());
            ++found;
        }
    }
    std::fflush(out);
    return found > 0 ? 1 : 0;
}

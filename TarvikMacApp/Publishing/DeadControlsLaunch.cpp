#include "TarvikMacApp/Publishing/DeadControlsLaunch.hpp"

#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UniqueFd.hpp"
#include "TarvikUI/Publishing/DeadControlScan.hpp"

#include <algorithm>
#include <string>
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
        for (const auto& finding : TarvikDeadControlScan::scan(*source, path.string())) {
            std::fprintf(out, "%s:%lld: %s: %s: %s\n", shown(finding.file).c_str(),
                         static_cast<long long>(finding.line), std::string(tarvik::rawName(finding.kind)).c_str(),
                         shown(finding.label).c_str(), shown(finding.reason()).c_str());
            ++found;
        }
    }
    std::fflush(out);
    return found > 0 ? 1 : 0;
}

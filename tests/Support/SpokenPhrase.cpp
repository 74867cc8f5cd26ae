/*
 * Makes test speech by running two command-line tools: espeak-ng speaks the phrase into a file,
 * and sox converts that into a wav and a headerless raw file. The samples are read from the raw
 * file. When a tool is absent or fails, the reason goes into `missing` and the samples stay empty.
 */
#include "SpokenPhrase.hpp"

#include "TarvikPlatform/Process.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace tarvik::testing {

namespace {

std::map<std::string, std::string> pathOnly()
{
    const char* path = std::getenv("PATH");
    return {{"PATH", path ? path : "/usr/bin:/bin"}};
}

// Runs a tool; its output when it fails, nothing when it succeeds.
std::optional<std::string> runTool(std::vector<std::string> arguments)
{
    // Copied first, because the arguments are moved into the options before the failure message
    // needs the name.
    const std::string name = arguments.front();
    if (!Process::locate(name, pathOnly()["PATH"], std::filesystem::current_path()))
        return name + " is not installed";
    Process::Options options;
    options.arguments = std::move(arguments);
    options.environment = pathOnly();
    options.timeout = std::chrono::seconds(60);
    const auto result = Process::run(options);
    if (!result.exitedNormally() || result.exitCode != 0)
        return name + " failed: " + result.output;
    return std::nullopt;
}

} // namespace

const std::vector<std::string>& SpokenPhrase::words()
{
    // These have to stay the words of `text`, in the same order.
    static const std::vector<std::string> all{"hello", "world", "this", "is", "a", "test"};
    return all;
}

SpokenPhrase SpokenPhrase::make(const std::filesystem::path& folder)
{
    SpokenPhrase phrase;
    const auto spoken = (folder / "spoken.wav").string();
    const auto wav = (folder / "phrase.wav").string();
    const auto raw = (folder / "phrase.raw").string();
    if (auto failure = runTool({"espeak-ng", "-v", "en-us", "-s", "140", "-w", spoken, text})) {
        phrase.missing = *failure;
        return phrase;
    }
    for (const auto& target : {wav, raw}) {
        std::vector<std::string> arguments{"sox", spoken, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer"};
        // No header and little-endian order, so the bytes can be copied straight into 16-bit
        // samples on a little-endian machine.
        if (target == raw)
            arguments.insert(arguments.end(), {"-t", "raw", "-L"});
        arguments.push_back(target);
        if (auto failure = runTool(arguments)) {
            phrase.missing = *failure;
            return phrase;
        }
    }
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two bytes make a sample, and an odd last byte is dropped: 7 bytes give 3 samples.
    phrase.samples.resize(bytes.size() / 2);
    std::memcpy(phrase.samples.data(), bytes.data(), phrase.samples.size() * 2);
    return phrase;
}

} // namespace tarvik::testing

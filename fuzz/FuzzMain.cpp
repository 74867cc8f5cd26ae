/*
 * Passes each input libFuzzer generates to the one target this build names, looked up once on the
 * first input.
 */
#include "Targets.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// One libFuzzer executable per target; the build names the target in TARVIK_FUZZ_TARGET.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto target = [] {
        const auto all = tarvik::fuzz::targets();
        const auto found = std::find_if(all.begin(), all.end(), [](const tarvik::fuzz::Target& candidate) {
            return candidate.name == TARVIK_FUZZ_TARGET;
        });
        // A misspelt target name stops the run at its first input.
        if (found == all.end())
            std::abort();
        return found->run;
    }();
    // Nothing catches what a target throws, so a failed check ends the process and libFuzzer
    // reports the input.
    target(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

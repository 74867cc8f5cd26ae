#pragma once

#include "LoopbackServer.hpp" // the support library sees its own folder only through this path

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::testing {

// The events of a recorded provider stream (events separated by blank lines), each with the blank
// line that ends it, so that joined again they give the recorded bytes.
std::vector<std::string> recordedEvents(const std::filesystem::path& file);

// Makes `provider` answer `path` as the provider did: the recorded events, one chunk each, as an
// event stream.
void replayRecording(LoopbackServer& provider, const std::string& path, const std::filesystem::path& file);

} // namespace tarvik::testing

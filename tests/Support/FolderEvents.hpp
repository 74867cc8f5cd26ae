#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace tarvik::testing {

// Waits, without polling, until `done` holds: it is asked at once and again after each change
// anywhere below `folder` (a file or folder made, written, renamed or removed), for at most
// `limit`. Returns its last answer. For what another process or thread writes into a folder.
bool waitForChangeIn(const std::filesystem::path& folder, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(60));

} // namespace tarvik::testing

#pragma once

#include <optional>
#include <string>

// The diagnostic modes that draw: each runs in a process of its own, with the application object
// made (on the offscreen platform when there is no display) but without the main window, the tray
// item or the person's library, and returns the status the process ends with.
namespace TarvikMacSelfTest {

int run();
int shot(const std::string& screen, const std::string& path);
// `replyFile` is the file named after "-reply", read by the screen that shows a reply from a file.
int live(const std::string& screen, const std::string& path, const std::optional<std::string>& replyFile);
int dmgArt(const std::string& path);
int agentSheet(const std::string& path);
int orbSheet(const std::string& path);

} // namespace TarvikMacSelfTest

#pragma once

#include "TarvikKit/Connectors/LocalWork.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Finds the projects and chats Claude Code keeps under the person's home folder. It only reads:
// a chat file is read no further than its first `titleLimit` bytes, whatever its size, and a link
// is followed only where it stays inside the folder it was found in.
namespace TarvikClaudeCodeReader {

constexpr std::size_t titleLimit = 65'536;

TarvikIntegrationReading read(const std::filesystem::path& home);
// The existing path a project folder's name stands for (Claude Code names the folder after the
// project's path with every "/" turned into "-"), or nothing.
std::optional<std::string> resolvePath(std::string_view folderName);
// The title the person gave the chat anywhere in its first `limit` bytes, else the first generated
// one there, else nothing.
std::optional<std::string> title(const std::filesystem::path& sessionFile, std::size_t limit);

} // namespace TarvikClaudeCodeReader

// Finds the folders the Cursor editor has opened, from its workspace storage under the person's
// home folder. Its chats live in its own database, which is not read.
namespace TarvikCursorReader {

TarvikIntegrationReading read(const std::filesystem::path& home);

} // namespace TarvikCursorReader

#pragma once

#include <filesystem>

namespace tarvik {

// Moves a file or folder (a symbolic link itself, not its target) to the person's freedesktop.org
// home trash (folders::trash()): the item goes to "files/" under a name not yet used there
// ("report 2.txt" when "report.txt" is taken) and "info/<name>.trashinfo" records its original
// path and the deletion time, so it can be restored. An item on another file system is copied and
// then removed. Returns where the item now is. Throws FileError naming `item` when it is missing or
// cannot be moved; then nothing is left behind in the trash.
std::filesystem::path moveToTrash(const std::filesystem::path& item);

} // namespace tarvik

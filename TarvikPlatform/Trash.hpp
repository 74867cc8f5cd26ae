#pragma once

#include <filesystem>
#include <string>

namespace tarvik {

// Moves a file or folder (a symbolic link itself, not its target) to the person's freedesktop.org
// home trash (folders::trash()): the item goes to "files/" under a name not yet used there
// ("report 2.txt" when "report.txt" is taken) and "info/<name>.trashinfo" records its original
// path and the deletion time, so it can be restored. An item on another file system is copied and
// then removed. Returns where the item now is. Throws FileError naming `item` when it is missing or
// cannot be moved; then nothing is left behind in the trash.
std::filesystem::path moveToTrash(const std::filesystem::path& item);

// The same for the entry `name` of the folder `folderFd` refers to, which is never looked up by
// name again; `original` is the absolute path recorded for restoring it and named in errors.
std::filesystem::path moveToTrashAt(int folderFd, const std::string& name, const std::filesystem::path& original);

} // namespace tarvik

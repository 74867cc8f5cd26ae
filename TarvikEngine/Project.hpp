#pragma once

#include "TarvikEngine/Command.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

enum class TarvikFolderProjectKind { swiftPackage, xcodeProject, node, unknown };

namespace TarvikFolderProjectKinds {
inline constexpr std::array<TarvikFolderProjectKind, 4> all{
    TarvikFolderProjectKind::swiftPackage, TarvikFolderProjectKind::xcodeProject, TarvikFolderProjectKind::node,
    TarvikFolderProjectKind::unknown};
std::string_view rawValue(TarvikFolderProjectKind kind);
std::optional<TarvikFolderProjectKind> fromRawValue(std::string_view text);
std::string_view title(TarvikFolderProjectKind kind);
} // namespace TarvikFolderProjectKinds

// What kind of software a folder holds and which commands build and test it. Detection looks only
// at the names at the top of the folder: it reads no file and runs nothing.
struct TarvikFolderProject {
    std::filesystem::path root;
    TarvikFolderProjectKind kind = TarvikFolderProjectKind::unknown;
    // For an Xcode project only: the workspace or project entry found at the top of the folder.
    std::optional<std::string> target;

    static TarvikFolderProject detect(const std::filesystem::path& at);

    std::optional<TarvikCommand> buildCommand() const;
    std::optional<TarvikCommand> testCommand() const;

    friend bool operator==(const TarvikFolderProject&, const TarvikFolderProject&) = default;

private:
    std::optional<TarvikCommand> command(const char* action) const;
};

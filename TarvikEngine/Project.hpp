#pragma once

#include "TarvikEngine/Command.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The engine's project detection lives in the module's namespace because the interface module has
// a project record and project kind of the same names.
namespace TarvikEngine {

enum class TarvikProjectKind { swiftPackage, xcodeProject, node, unknown };

namespace TarvikProjectKinds {
inline constexpr std::array<TarvikProjectKind, 4> all{TarvikProjectKind::swiftPackage, TarvikProjectKind::xcodeProject,
                                                      TarvikProjectKind::node, TarvikProjectKind::unknown};
std::string_view rawValue(TarvikProjectKind kind);
std::optional<TarvikProjectKind> fromRawValue(std::string_view text);
std::string_view title(TarvikProjectKind kind);
} // namespace TarvikProjectKinds

// What kind of software a folder holds and which commands build and test it. Detection looks only
// at the names at the top of the folder: it reads no file and runs nothing.
struct TarvikProject {
    std::filesystem::path root;
    TarvikProjectKind kind = TarvikProjectKind::unknown;
    // For an Xcode project only: the workspace or project entry found at the top of the folder.
    std::optional<std::string> target;

    static TarvikProject detect(const std::filesystem::path& at);

    std::optional<TarvikCommand> buildCommand() const;
    std::optional<TarvikCommand> testCommand() const;

    friend bool operator==(const TarvikProject&, const TarvikProject&) = default;

private:
    std::optional<TarvikCommand> command(const char* action) const;
};

} // namespace TarvikEngine

/*
 * Works out from the names at the top of a folder what kind of project it holds, and turns that
 * answer into the command that builds or tests it. `detect` fills in `kind` and, for Xcode,
 * `target`; `command`, reached through the build and test wrappers, later reads those two fields
 * without touching the disk. A kind also converts to a raw name and back, and to a title.
 */
#include "TarvikEngine/Project.hpp"

#include <vector>

namespace fs = std::filesystem;

std::string_view TarvikFolderProjectKinds::rawValue(TarvikFolderProjectKind kind)
{
    switch (kind) {
    case TarvikFolderProjectKind::swiftPackage: return "swiftPackage";
    case TarvikFolderProjectKind::xcodeProject: return "xcodeProject";
    case TarvikFolderProjectKind::node: return "node";
    case TarvikFolderProjectKind::unknown: return "unknown";
    }
    return {};
}

std::optional<TarvikFolderProjectKind> TarvikFolderProjectKinds::fromRawValue(std::string_view text)
{
    // Searching through `rawValue` keeps both directions in step. The match is exact: "node" gives
    // a kind, "Node" gives nothing.
    for (auto kind : all) {
        if (rawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}

std::string_view TarvikFolderProjectKinds::title(TarvikFolderProjectKind kind)
{
    switch (kind) {
    case TarvikFolderProjectKind::swiftPackage: return "Swift package";
    case TarvikFolderProjectKind::xcodeProject: return "Xcode project";
    case TarvikFolderProjectKind::node: return "Node project";
    case TarvikFolderProjectKind::unknown: return "Project";
    }
    return {};
}

TarvikFolderProject TarvikFolderProject::detect(const fs::path& at)
{
    std::error_code error;
    // Looks at a link itself rather than its destination, so a dangling link still counts as
    // present.
    auto present = [&](const char* name) { return fs::exists(fs::symlink_status(at / name, error)); };
    if (present("Package.swift"))
        return {at, TarvikFolderProjectKind::swiftPackage, std::nullopt};

    std::vector<std::string> names;
    // The overloads taking an error code keep an unreadable folder from throwing; the names
    // gathered so far are still used.
    for (fs::directory_iterator entries(at, error), end; !error && entries != end; entries.increment(error))
        names.push_back(entries->path().filename().string());
    // Suffixes form the outer loop so that a workspace wins over a project whatever order the
    // folder lists them in.
    for (const char* suffix : {".xcworkspace", ".xcodeproj"}) {
        for (const auto& name : names) {
            if (name.ends_with(suffix))
                return {at, TarvikFolderProjectKind::xcodeProject, name};
        }
    }
    if (present("package.json"))
        return {at, TarvikFolderProjectKind::node, std::nullopt};
    return {at, TarvikFolderProjectKind::unknown, std::nullopt};
}

std::optional<TarvikCommand> TarvikFolderProject::buildCommand() const
{
    return command("build");
}

std::optional<TarvikCommand> TarvikFolderProject::testCommand() const
{
    return command("test");
}

std::optional<TarvikCommand> TarvikFolderProject::command(const char* action) const
{
    const std::string verb = action;
    switch (kind) {
    case TarvikFolderProjectKind::swiftPackage: return TarvikCommand("swift", {verb}, "swift " + verb);
    case TarvikFolderProjectKind::xcodeProject: {
        if (!target)
            return std::nullopt;
        const std::string& name = *target;
        const char* flag = name.ends_with(".xcworkspace") ? "-workspace" : "-project";
        // The scheme is taken to be the entry's name without its suffix: "App.xcworkspace" gives
        // `-workspace App.xcworkspace -scheme App`.
        std::string scheme = fs::path(name).stem().string();
        return TarvikCommand("xcodebuild", {flag, name, "-scheme", scheme, verb}, "xcodebuild " + verb);
    }
    case TarvikFolderProjectKind::node:
        if (verb == "build")
            return TarvikCommand("npm", {"run", "build"}, "npm run build");
        return TarvikCommand("npm", {"test"}, "npm test");
    case TarvikFolderProjectKind::unknown: return std::nullopt;
    }
    return std::nullopt;
}

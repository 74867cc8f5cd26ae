#include "TarvikEngine/Project.hpp"

#include <vector>

namespace fs = std::filesystem;

namespace TarvikEngine {

std::string_view TarvikProjectKinds::rawValue(TarvikProjectKind kind)
{
    switch (kind) {
    case TarvikProjectKind::swiftPackage: return "swiftPackage";
    case TarvikProjectKind::xcodeProject: return "xcodeProject";
    case TarvikProjectKind::node: return "node";
    case TarvikProjectKind::unknown: return "unknown";
    }
    return {};
}

std::optional<TarvikProjectKind> TarvikProjectKinds::fromRawValue(std::string_view text)
{
    for (auto kind : all) {
        if (rawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}

std::string_view TarvikProjectKinds::title(TarvikProjectKind kind)
{
    switch (kind) {
    case TarvikProjectKind::swiftPackage: return "Swift package";
    case TarvikProjectKind::xcodeProject: return "Xcode project";
    case TarvikProjectKind::node: return "Node project";
    case TarvikProjectKind::unknown: return "Project";
    }
    return {};
}

TarvikProject TarvikProject::detect(const fs::path& at)
{
    std::error_code error;
    auto present = [&](const char* name) { return fs::exists(fs::symlink_status(at / name, error)); };
    if (present("Package.swift"))
        return {at, TarvikProjectKind::swiftPackage, std::nullopt};

    std::vector<std::string> names;
    for (fs::directory_iterator entries(at, error), end; !error && entries != end; entries.increment(error))
        names.push_back(entries->path().filename().string());
    for (const char* suffix : {".xcworkspace", ".xcodeproj"}) {
        for (const auto& name : names) {
            if (name.ends_with(suffix))
                return {at, TarvikProjectKind::xcodeProject, name};
        }
    }
    if (present("package.json"))
        return {at, TarvikProjectKind::node, std::nullopt};
    return {at, TarvikProjectKind::unknown, std::nullopt};
}

std::optional<TarvikCommand> TarvikProject::buildCommand() const
{
    return command("build");
}

std::optional<TarvikCommand> TarvikProject::testCommand() const
{
    return command("test");
}

std::optional<TarvikCommand> TarvikProject::command(const char* action) const
{
    const std::string verb = action;
    switch (kind) {
    case TarvikProjectKind::swiftPackage: return TarvikCommand("swift", {verb}, "swift " + verb);
    case TarvikProjectKind::xcodeProject: {
        if (!target)
            return std::nullopt;
        const std::string& name = *target;
        const char* flag = name.ends_with(".xcworkspace") ? "-workspace" : "-project";
        std::string scheme = fs::path(name).stem().string();
        return TarvikCommand("xcodebuild", {flag, name, "-scheme", scheme, verb}, "xcodebuild " + verb);
    }
    case TarvikProjectKind::node:
        if (verb == "build")
            return TarvikCommand("npm", {"run", "build"}, "npm run build");
        return TarvikCommand("npm", {"test"}, "npm test");
    case TarvikProjectKind::unknown: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace TarvikEngine

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The file sandbox of one project folder: turns the plain text paths that agents, tools and people
// send into one normalised location inside the root, or refuses them with
// `TarvikFileError::outsideProject`.
class TarvikWorkspace {
public:
    // The size above which a whole-file read from the start is refused.
    static constexpr std::int64_t readLimit = 524288;
    // Folder names the sandbox never enters, compared with one path component exactly.
    static constexpr std::array<std::string_view, 16> excluded{
        ".git", "node_modules", ".build",   "build",    "DerivedData", "Pods",        ".next",   "dist",
        "out",  "vendor",       ".swiftpm", "Carthage", ".venv",       "__pycache__", ".gradle", "target"};
    static bool isExcluded(std::string_view component);

    // The folder need not exist; a relative root is taken against the current folder.
    explicit TarvikWorkspace(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return m_root; }

    std::filesystem::path resolve(std::string_view path) const;
    std::string relative(const std::filesystem::path& location) const;

    // Drops "." and folds ".." lexically, then follows every symbolic link in the part of the
    // path that exists; the missing tail is kept as written. A path whose links go on past the
    // kernel's limit (a loop, or a chain too long) gives the empty path, which lies inside no root.
    static std::filesystem::path normalise(const std::filesystem::path& location);
    // Whether `outer` is `inner` or holds it, both as the file system resolves them.
    static bool holds(const std::filesystem::path& outer, const std::filesystem::path& inner);

    friend bool operator==(const TarvikWorkspace&, const TarvikWorkspace&) = default;

private:
    std::filesystem::path m_root;
    std::size_t m_rootDepth = 0;
};

#include "TarvikEngine/Workspace.hpp"

#include "TarvikEngine/FileError.hpp"

#include <algorithm>
#include <deque>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Symbolic links followed in one normalisation, the kernel's own limit: a path that needs more
// would fail to open, so it names no location at all.
constexpr int maxLinkHops = 40;

void appendComponents(const fs::path& path, std::vector<std::string>& into)
{
    for (const auto& part : path) {
        std::string text = part.string();
        if (text.empty() || text == "/" || text == ".")
            continue;
        into.push_back(std::move(text));
    }
}

std::size_t depth(const fs::path& normalised)
{
    return static_cast<std::size_t>(std::distance(normalised.begin(), normalised.end()));
}

} // namespace

bool TarvikWorkspace::isExcluded(std::string_view component)
{
    return std::find(excluded.begin(), excluded.end(), component) != excluded.end();
}

bool TarvikWorkspace::holds(const fs::path& outer, const fs::path& inner)
{
    std::error_code error;
    const fs::path holder = fs::weakly_canonical(outer, error);
    const fs::path held = fs::weakly_canonical(inner, error);
    const auto [holderEnd, heldEnd] = std::mismatch(holder.begin(), holder.end(), held.begin(), held.end());
    return holderEnd == holder.end() || (std::next(holderEnd) == holder.end() && holderEnd->empty());
}

fs::path TarvikWorkspace::normalise(const fs::path& location)
{
    std::error_code error;
    fs::path absolute = location;
    if (!absolute.is_absolute())
        absolute = fs::current_path(error) / location;

    std::vector<std::string> parts;
    appendComponents(absolute.lexically_normal(), parts);
    std::deque<std::string> pending(parts.begin(), parts.end());

    // Every component is checked as it is appended, so that no part of the result that exists on
    // disk is still a link: the caller may open the result without the link leading elsewhere.
    fs::path resolved = "/";
    int hops = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "..") {
            resolved = resolved.parent_path();
            continue;
        }
        fs::path next = resolved / part;
        if (fs::is_symlink(fs::symlink_status(next, error))) {
            fs::path target = fs::read_symlink(next, error);
            if (!error) {
                // Keeping the rest as written would leave a link for the kernel to follow later.
                if (++hops > maxLinkHops)
                    return {};
                if (target.is_absolute())
                    resolved = "/";
                std::vector<std::string> targetParts;
                appendComponents(target, targetParts);
                pending.insert(pending.begin(), targetParts.begin(), targetParts.end());
                continue;
            }
        }
        resolved = std::move(next);
    }
    return resolved;
}

TarvikWorkspace::TarvikWorkspace(const fs::path& root) : m_root(normalise(root)), m_rootDepth(depth(m_root))
{}

fs::path TarvikWorkspace::resolve(std::string_view path) const
{
    auto refuse = [&] { return TarvikFileError::outsideProject(std::string(path)); };
    // The sandbox never expands a home folder, and a NUL would cut the path short below us.
    if (path.starts_with('~') || path.find('\0') != std::string_view::npos)
        throw refuse();

    fs::path candidate = path.starts_with('/') ? fs::path(path) : m_root / fs::path(path);
    candidate = normalise(candidate);
    // An empty result names nowhere, and an empty root would take in every path.
    if (candidate.empty() || m_root.empty())
        throw refuse();

    auto rootPart = m_root.begin();
    auto part = candidate.begin();
    for (; rootPart != m_root.end(); ++rootPart, ++part) {
        if (part == candidate.end() || *part != *rootPart)
            throw refuse();
    }
    for (; part != candidate.end(); ++part) {
        if (isExcluded(part->native()))
            throw refuse();
    }
    return candidate;
}

std::string TarvikWorkspace::relative(const fs::path& location) const
{
    fs::path normalised = normalise(location);
    std::string text;
    std::size_t index = 0;
    for (const auto& part : normalised) {
        if (index++ < m_rootDepth)
            continue;
        if (!text.empty())
            text += '/';
        text += part.native();
    }
    return text;
}

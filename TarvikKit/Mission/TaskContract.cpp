/*
 * Judges paths against a task's lists by first bringing both sides to one normal form and then
 * comparing them as whole strings. normalised() works on the text first and, if a folder is given,
 * on the file system too. check() puts the path and each list through it with the same folder, and
 * refusals() repeats check() over a set.
 */
#include "TarvikKit/Mission/TaskContract.hpp"

#include <vector>

namespace fs = std::filesystem;

namespace {

// Spellings of one path merge, so "a//b" and "./a/b" become a single entry. Entries without a
// normal form drop out, and a path of that kind is refused before any list matters.
std::set<std::string> normalisedAll(const std::set<std::string>& paths, const std::optional<fs::path>& folder)
{
    std::set<std::string> result;
    for (const std::string& path : paths)
        if (auto normal = TarvikTaskContract::normalised(path, folder))
            result.insert(std::move(*normal));
    return result;
}

} // namespace

std::optional<std::string> TarvikTaskContract::normalised(std::string_view path, const std::optional<fs::path>& folder)
{
    if (path.empty() || path.starts_with('/') || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The bound is inclusive so that the part after the last slash is visited too; when empty, it
    // is skipped.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // Nothing is left to take back, so the path climbs out: "a/../../b" fails at its
            // second "..".
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    fs::path relative;
    for (std::string_view part : parts)
        relative /= part;
    if (folder) {
        std::error_code error;
        const fs::path root = fs::weakly_canonical(*folder, error);
        if (error)
            return std::nullopt;
        // Follows links in the part that exists and keeps the rest as text, so a file yet to be
        // created also gets a normal form.
        const fs::path resolved = fs::weakly_canonical(root / relative, error);
        if (error)
            return std::nullopt;
        relative = resolved.lexically_relative(root);
        // A leading ".." means that a link led out of the folder.
        if (relative.empty() || *relative.begin() == "..")
            return std::nullopt;
        if (relative == ".")
            relative.clear();
    }
    const std::string text = relative.generic_string();
    // The folder itself is written ".", never as an empty string.
    return text.empty() ? std::string(".") : text;
}

TarvikContractVerdict TarvikTaskContract::check(std::string_view path, const std::set<std::string>& existing,
                                                const std::optional<fs::path>& folder) const
{
    const auto normal = normalised(path, folder);
    // Comes first, so a path on both lists is refused.
    if (!normal || normalisedAll(forbidden, folder).contains(*normal))
        return TarvikContractVerdict::forbidden(std::string(path));
    const bool exists = normalisedAll(existing, folder).contains(*normal);
    if (!exists && !mayCreate)
        return TarvikContractVerdict::creationNotAllowed(std::string(path));
    // A new path needs only `mayCreate`; the allowed list restricts existing ones.
    if (normalisedAll(allowed, folder).contains(*normal) || !exists)
        return TarvikContractVerdict::allowed();
    return TarvikContractVerdict::outside(std::string(path));
}

std::vector<TarvikContractVerdict> TarvikTaskContract::refusals(const std::set<std::string>& paths,
                                                                const std::set<std::string>& existing,
                                                                const std::optional<fs::path>& folder) const
{
    // A set of texts is ordered bytewise, which for UTF-8 is the order of the scalar values.
    std::vector<TarvikContractVerdict> verdicts;
    for (const std::string& path : paths)
        if (auto verdict = check(path, existing, folder); !verdict.isAllowed())
            verdicts.push_back(std::move(verdict));
    return verdicts;
}

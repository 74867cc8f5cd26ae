#pragma once

#include "TarvikPlatform/Uuid.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The judgement of one path against a task contract.
struct TarvikContractVerdict {
    enum class Kind { outside, forbidden, creationNotAllowed, allowed };

    Kind kind = Kind::allowed;
    std::string path; // empty for `allowed`

    static TarvikContractVerdict outside(std::string path) { return {Kind::outside, std::move(path)}; }
    static TarvikContractVerdict forbidden(std::string path) { return {Kind::forbidden, std::move(path)}; }
    static TarvikContractVerdict creationNotAllowed(std::string path)
    {
        return {Kind::creationNotAllowed, std::move(path)};
    }
    static TarvikContractVerdict allowed() { return {Kind::allowed, {}}; }

    bool isAllowed() const { return kind == Kind::allowed; }
    friend bool operator==(const TarvikContractVerdict&, const TarvikContractVerdict&) = default;
};

// What one task may touch. Paths are compared in their normal form, relative to the task's
// folder: "." steps, repeated and trailing slashes go, ".." steps are taken back and, when the
// folder is given, links are followed. A path that leaves the folder that way, or is absolute, has
// no normal form and is refused as forbidden, so that no spelling of a path slips past the lists.
struct TarvikTaskContract {
    tarvik::Uuid id;
    std::string goal;
    std::set<std::string> allowed;
    std::set<std::string> forbidden;
    bool mayCreate = true;

    // `existing` holds the paths that exist now. With `folder`, links inside it are followed.
    TarvikContractVerdict check(std::string_view path, const std::set<std::string>& existing,
                                const std::optional<std::filesystem::path>& folder = std::nullopt) const;
    // The verdicts that are not `allowed`, in ascending order of the paths.
    std::vector<TarvikContractVerdict> refusals(
        const std::set<std::string>& paths, const std::set<std::string>& existing,
        const std::optional<std::filesystem::path>& folder = std::nullopt) const;

    // The normal form of `path`, or nothing when it is absolute or leaves the folder.
    static std::optional<std::string> normalised(std::string_view path,
                                                 const std::optional<std::filesystem::path>& folder = std::nullopt);

    friend bool operator==(const TarvikTaskContract&, const TarvikTaskContract&) = default;
};

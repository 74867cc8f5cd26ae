#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What an artifact is.
enum class TarvikArtifactKind {
    file,
    directory,
    commit,
    pullRequest,
    document,
    dataset,
    image,
    report,
    decision,
    deployment,
    message,
    structured,
};

template <>
struct tarvik::EnumNames<TarvikArtifactKind> {
    using K = TarvikArtifactKind;
    static constexpr std::array<std::pair<K, std::string_view>, 12> table{{
        {K::file, "file"},
        {K::directory, "directory"},
        {K::commit, "commit"},
        {K::pullRequest, "pullRequest"},
        {K::document, "document"},
        {K::dataset, "dataset"},
        {K::image, "image"},
        {K::report, "report"},
        {K::decision, "decision"},
        {K::deployment, "deployment"},
        {K::message, "message"},
        {K::structured, "structured"},
    }};
};

// Artifacts that live outside the project: pull requests, deployments and messages.
constexpr bool isExternal(TarvikArtifactKind kind)
{
    return kind == TarvikArtifactKind::pullRequest || kind == TarvikArtifactKind::deployment ||
           kind == TarvikArtifactKind::message;
}

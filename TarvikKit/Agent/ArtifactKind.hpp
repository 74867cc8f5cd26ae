/*
 * Lists the kinds of artifact once, in a macro from which both the enum and its names are
 * generated, so the two cannot drift apart.
 */
#pragma once

#include "TarvikPlatform/EnumNames.hpp"

// What an artifact is.
#define TARVIK_ENUMERATE_ARTIFACT_KIND(X)                                                                              \
    X(file)                                                                                                            \
    X(directory)                                                                                                       \
    X(commit)                                                                                                          \
    X(pullRequest) X(document) X(dataset) X(image) X(report) X(decision) X(deployment) X(message) X(structured)
enum class TarvikArtifactKind { TARVIK_ENUMERATE_ARTIFACT_KIND(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikArtifactKind, TARVIK_ENUMERATE_ARTIFACT_KIND)

// Artifacts that live outside the project: pull requests, deployments and messages.
constexpr bool isExternal(TarvikArtifactKind kind)
{
    // A kind added to the list counts as internal until it is named here, since no switch forces a
    // decision about it.
    return kind == TarvikArtifactKind::pullRequest || kind == TarvikArtifactKind::deployment ||
           kind == TarvikArtifactKind::message;
}

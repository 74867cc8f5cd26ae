#pragma once

#include "TarvikServices/Builder/AgentBuildResult.hpp"
#include "TarvikServices/Records/Mode.hpp"
#include "TarvikServices/Records/Platform.hpp"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvik {
class LaunchArguments;
}

// "-buildapp <brief> [-mode plan|build|thinking] [-platform ios|android|web|expo] [-model <display
// name>] [-revise FILE.tarvikapp] [-photo FILE]... [-mock] [-nopreview]": builds an app from a brief
// with the builder agent (or the stand-in builder under -mock), printing the app's name as soon as
// the stream holds it whole, then the thought, the plan, the to-dos, the questions (the build ends
// there), the activity feed, what the check still finds broken and the tokens; then keeps the brief
// for the new package's bytes, keeps the package in a folder of its own among the made apps (with
// -revise over the package it revises, so a window playing that package takes it as its next
// version, the replaced one kept as a version) with its icons and plays the app in a preview window
// unless -nopreview is given.
struct TarvikBuildAppLaunch {
    std::string brief;
    TarvikMode mode = TarvikMode::build;
    std::optional<TarvikPlatform> platform = std::nullopt;
    std::optional<std::string> model = std::nullopt;
    std::optional<std::filesystem::path> revise = std::nullopt;
    std::vector<std::filesystem::path> photos = {};
    bool mock = false;
    bool preview = true;

    // What the photos of one build may come to in all: the build function reads requests up to a
    // bound, and their Base64 form is a third larger.
    static constexpr std::size_t photoBytesLimit = std::size_t(700) * 1024;

    // The build the arguments ask for, or the sentence saying why it cannot be done.
    static std::variant<TarvikBuildAppLaunch, std::string> from(const tarvik::LaunchArguments& arguments);

    // The lines printed for a result, after the name: thought, plan, to-dos, questions with their
    // options, and, when no question waits, the activity feed against `previous` and the broken
    // problems the check still finds.
    static std::string resultLines(const TarvikAgentBuildResult& result,
                                   const std::optional<TarvikAppDocument>& previous);

    // Builds on a worker thread and prints to `out`; `interrupt` becoming readable (the quit
    // signals' pipe) cancels the build. Returns 0 when a result came back, 1 otherwise with
    // "build failed: " and why.
    int run(int interrupt, std::FILE* out) const;
};

#pragma once

#include <cstdio>
#include <optional>
#include <string>

struct TarvikAppDocument;

namespace tarvik {
class LaunchArguments;
}

// "-playapp <file.tarvikapp | example:NAME>": reads a package or builds an example, prints the
// document and what the document check finds in it ("FAILED: " for a broken place, "SUSPECT: " for
// a doubtful one), writes it back as a package in the temporary folder (a made app stays where it is
// kept) with its icons beside it and prints their addresses; then,
// with a display and without "-nopreview", plays the app in a preview window until it is closed.
// "-device phone|desktop" picks the frame, "-erase" erases the app's rows and state first. With
// "-drive", once the window shows, the builder agent plans a walk through the app and plays it in
// the window, each step printed. The source may also be a shared app's link or its code (a short
// code or a published web name), fetched from the backend; "-sheet publish|run" opens the web
// publish or the run-on-device sheet over the window once it shows. The window plays each new
// document the package file holds as it changes on disk, keeps the ones it played as versions
// (printed as "Version 1.0 (n): " and what the brief that made it asked for, else the app's name)
// and runs any of them from its versions strip.
struct TarvikPlayAppLaunch {
    std::string source;
    std::optional<std::string> device = std::nullopt;
    bool erase = false;
    bool preview = true;
    bool drive = false;
    std::optional<std::string> sheet = std::nullopt;

    // Nothing unless "-playapp" is followed by a package or an example.
    static std::optional<TarvikPlayAppLaunch> from(const tarvik::LaunchArguments& arguments);
    // The lines printed for a document, its check's problems last.
    static std::string description(const TarvikAppDocument& document);
    // The shared app a source names: the code a link carries, or the source itself when it reads
    // as a code (no path piece, no extension, no file of that name); none for a file or an example.
    static std::optional<std::string> sharedCode(const std::string& source);

    // Prints to `out` and returns the exit status: 0, or 1 with one sentence naming the failure.
    // A byte arriving on `quitSignals` (the end of a pipe the quit signals write to) ends the
    // preview window as closing it does.
    int run(std::FILE* out, int quitSignals = -1) const;
};

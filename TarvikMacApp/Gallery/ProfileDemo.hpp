#pragma once

#include "TarvikViews/View.hpp"

#include <filesystem>
#include <functional>
#include <string>

class TarvikMacModel;

// The gallery page of the profile sheet over the desktop settings' name, handle and picture. This
// system has no shared handle service, so handles are checked and claimed in a directory that
// lives for the run, seeded with the built-in agents' handles and the person's own; the bio lives
// for the run too, since the settings keep none.
struct TarvikProfileDemo {
    static tarvik::views::View make(TarvikMacModel& model, std::function<void()> close);

    // The file address of a picture on this computer, each path segment escaped.
    static std::string fileAddress(const std::filesystem::path& file);
};

#pragma once

#include "TarvikUI/Creation/Project.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The phone-style projects of this run: nothing in the system stores them, so they live as long as
// the process, shared by every gallery window. Main thread only.
struct TarvikGalleryProjects {
    tarvik::views::Tracked<std::vector<TarvikProject>> projects;

    static TarvikGalleryProjects& shared();

    using Icon = std::optional<std::vector<std::uint8_t>>;
    // `content` with the new-project sheet over it while `presented`: the icon is picked with the
    // desktop's file chooser and read and decoded on a worker of the view; a made project joins the
    // run's list, closes the sheet and is handed to `created`.
    static tarvik::views::View newProjectSheet(
        tarvik::views::ViewContext& context, tarvik::views::View content, tarvik::views::Binding<bool> presented,
        tarvik::views::Binding<Icon> icon, tarvik::views::Binding<std::optional<std::string>> iconNote,
        std::function<void(const TarvikProject&)> created = [](const TarvikProject&) {});
};

// The gallery page of projects: each project's mark, name and kind, and a "+" that presents the
// new-project sheet, whose icon comes from the desktop's file chooser.
struct TarvikNewProjectDemo {
    static tarvik::views::View make();
};

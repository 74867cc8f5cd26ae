#pragma once

#include "TarvikUI/Creation/Project.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/View.hpp"

#include <vector>

// The phone-style projects of this run: nothing in the system stores them, so they live as long as
// the process, shared by every gallery window. Main thread only.
struct TarvikGalleryProjects {
    tarvik::views::Tracked<std::vector<TarvikUI::TarvikProject>> projects;

    static TarvikGalleryProjects& shared();
};

// The gallery page of projects: each project's mark, name and kind, and a "+" that presents the
// new-project sheet, whose icon comes from the desktop's file chooser.
struct TarvikNewProjectDemo {
    static tarvik::views::View make();
};

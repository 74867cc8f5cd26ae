#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

namespace tarvik::views {

// One tab of a tab view: its item in the tab bar (a title and a symbol), the selection value that
// shows it, and its content.
struct Tab {
    std::string title;
    std::string systemImage;
    std::string value;
    View content;
};

// A bar of tab items over the content of the selected tab. Every tab keeps its state while another
// is shown. A selection that names no tab shows an empty content area.
View TabView(Binding<std::string> selection, std::vector<Tab> tabs);

// A stack of screens: `root` at the bottom, above it one screen per entry of `path` (oldest first),
// made by `destination`; the last one is shown. Screens pushed by `navigationDestination(item:…)`
// lie above the path's. A bar over the shown screen holds the back control, which removes the
// topmost screen, and the screen's `navigationTitle`; with neither there is no bar. Each screen's
// state lives as long as its place in the path.
View NavigationStack(Binding<std::vector<std::string>> path, View root,
                     std::function<View(const std::string&)> destination);
// The same, with the screens of the path made by the `navigationDestination` a view inside the
// stack gives.
View NavigationStack(Binding<std::vector<std::string>> path, View root);
// A stack that keeps its path itself (empty at first).
View NavigationStack(View root);

// Pushes `value` onto the path of the enclosing navigation stack when pressed; does nothing
// outside one.
View NavigationLink(View label, std::string value);
View NavigationLink(std::string title, std::string value);

} // namespace tarvik::views

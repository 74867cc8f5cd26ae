#pragma once

#include <string>

namespace tarvik::views {

// The general pasteboard (the desktop's clipboard), holding plain text. Used on the main thread.
struct Pasteboard {
    // Replaces whatever the pasteboard held by `text`.
    static void setString(const std::string& text);
    static std::string string();
};

} // namespace tarvik::views

#pragma once

class QWindow;

namespace tarvik::views::detail {

// Asks the window manager to show the window on every virtual desktop, so it stays in view when
// the person switches desktops. Only X11 window managers can be asked; elsewhere nothing changes.
// Call it before the window is first shown: the window manager reads the request when it maps it.
void showOnEveryDesktop(QWindow& window);

} // namespace tarvik::views::detail

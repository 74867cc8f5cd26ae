#pragma once

#include "TarvikViews/Geometry.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWindow;
class TarvikMacModel;

namespace tarvik::views {
class WindowHost;
}

// The design gallery's windows: one phone-sized window per gallery switch, opened beside the main
// window over the central model's real state, light or dark and with motion as the desktop has it.
// Closing one closes that window only.
class TarvikGalleryWindows {
public:
    // `openMaking` opens the making window, which the phone-style sidebar's design destination shows.
    TarvikGalleryWindows(TarvikMacModel& model, QWindow& mainWindow, std::function<void()> openMaking);
    ~TarvikGalleryWindows();
    TarvikGalleryWindows(const TarvikGalleryWindows&) = delete;
    TarvikGalleryWindows& operator=(const TarvikGalleryWindows&) = delete;

    // Opens the window of a known gallery switch (the whole argument); any other does nothing.
    void open(const std::string& argument);

    // Where the `index`th gallery window opens (the top-left corner of its frame, as the desktop
    // places a new window) and its content's size, `size` asked for: in a row beside the main
    // window's frame, top-aligned with it, and wholly inside the screen's free area with its title
    // bar (`titleBar` high) included; a window taller or wider than that area is cut to it and its
    // page scrolls.
    static tarvik::views::Rect placement(tarvik::views::Rect mainFrame, tarvik::views::Rect available, int index,
                                         tarvik::views::Size size, double titleBar);

private:
    TarvikMacModel& m_model;
    QWindow& m_mainWindow;
    std::function<void()> m_openMaking;
    std::vector<std::unique_ptr<tarvik::views::WindowHost>> m_windows;
    bool m_galleryPageOpen = false;
};

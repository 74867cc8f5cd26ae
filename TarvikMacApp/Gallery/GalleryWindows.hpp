#pragma once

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

private:
    TarvikMacModel& m_model;
    QWindow& m_mainWindow;
    std::function<void()> m_openMaking;
    std::vector<std::unique_ptr<tarvik::views::WindowHost>> m_windows;
    bool m_galleryPageOpen = false;
};

#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

class TarvikMacModel;

// The phone-style navigation over the person's real state: a screen under a drawer whose sidebar
// lists the account, the gallery's projects and the library's chats. What the sidebar asks for goes
// to the main window, to the other gallery windows, or to the library; what the system has nothing
// for is said on standard output as "phone: …".
struct TarvikPhoneDemo {
    struct Host {
        // Opens the gallery window of a switch ("-demoMessenger").
        std::function<void(const std::string&)> openGallery;
        // Brings the main window to the front.
        std::function<void()> raiseMain;
        // Opens the making window (or brings it forward) at its home.
        std::function<void()> openMaking;
    };

    static tarvik::views::View make(TarvikMacModel& model, Host host);
};

// Code blocks and error chips over sample sources, the edge cases among them.
struct TarvikCodeDemo {
    static tarvik::views::View make();
};

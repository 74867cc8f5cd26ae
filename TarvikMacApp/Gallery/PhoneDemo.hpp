#pragma once

#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TarvikMacModel;
class TarvikPhoneConversations;

// The phone-style navigation over the person's real state: a conversation under a drawer whose sidebar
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

    // Opens on the central model's open chat, or on a new conversation that makes with `tool`.
    static tarvik::views::View make(TarvikMacModel& model, Host host, std::optional<TarvikTool> tool = std::nullopt);
    // The same over conversations the caller made (with a builder of its own).
    static tarvik::views::View make(TarvikMacModel& model, Host host,
                                    std::shared_ptr<TarvikPhoneConversations> conversations);
};

// Code blocks and error chips over sample sources, the edge cases among them.
struct TarvikCodeDemo {
    static tarvik::views::View make();
};

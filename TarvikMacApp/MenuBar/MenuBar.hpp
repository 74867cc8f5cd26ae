#pragma once

#include "TarvikViews/Forward.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace tarvik::views {
class StatusItem;
}

// The application's item in the desktop's tray while it runs: the mascot's silhouette, the tool
// tip "ViruviRedaro" and a menu to bring the window forward, turn the desktop companion on or off
// and quit. Main thread only.
class TarvikMenuBar {
public:
    TarvikMenuBar();
    ~TarvikMenuBar();
    TarvikMenuBar(const TarvikMenuBar&) = delete;
    TarvikMenuBar& operator=(const TarvikMenuBar&) = delete;

    static TarvikMenuBar& shared();

    // Puts the item in the tray on the first call; every call sets the operations its menu runs.
    void show(std::function<void()> onOpen, std::function<void()> onPet);
    // Takes the item out of the tray, before the application it belongs to ends.
    void remove();
    // "Open ViruviRedaro": every window that can be the main one comes forward, the last one
    // focused, then `onOpen` runs.
    void openWindow();
    // "Desktop companion".
    void togglePet();
    // "Quit ViruviRedaro": the event loop ends and what is saved on quit is saved. Its key is the
    // application's command from every window too.
    static void quit();
    static constexpr const char* quitKey = "q";

    // The tray item; none before the first `show`.
    const tarvik::views::StatusItem* statusItem() const { return item.get(); }

private:
    // The mascot's silhouette, or none when the picture is missing or has no solid body.
    static std::optional<tarvik::views::View> icon();

    std::unique_ptr<tarvik::views::StatusItem> item;
    std::function<void()> onOpen;
    std::function<void()> onPet;
};

#pragma once

#include <functional>

// The menu-bar status item of the application. This build has no status item: `show` keeps
// nothing and draws nothing.
class TarvikMenuBar {
public:
    static TarvikMenuBar& shared()
    {
        static TarvikMenuBar menuBar;
        return menuBar;
    }

    void show(std::function<void()> onOpen, std::function<void()> onPet)
    {
        static_cast<void>(onOpen);
        static_cast<void>(onPet);
    }
};

#pragma once

#include "TarvikUI/DesignSystem/OrbState.hpp"

// The floating desktop companion. This build has no companion window: `set` draws nothing.
class TarvikOrbPetWindow {
public:
    static TarvikOrbPetWindow& shared()
    {
        static TarvikOrbPetWindow window;
        return window;
    }

    void set(TarvikOrbState pose) { static_cast<void>(pose); }
};

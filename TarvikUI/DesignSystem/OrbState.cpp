/*
 * Gives each mascot state its fixed sentence, which also decides through isInformative whether the
 * orb is exposed to assistive technology.
 */
#include "TarvikUI/DesignSystem/OrbState.hpp"

namespace tarvik {

std::string_view spoken(TarvikOrbState state)
{
    switch (state) {
    case TarvikOrbState::wave: return "ViruviRedaro is ready";
    case TarvikOrbState::walk: return "ViruviRedaro is moving";
    case TarvikOrbState::think: return "ViruviRedaro is thinking";
    case TarvikOrbState::work: return "ViruviRedaro is working";
    case TarvikOrbState::celebrate: return "Finished";
    case TarvikOrbState::sleep: return "Nothing is running";
    case TarvikOrbState::confused: return "ViruviRedaro has a question";
    case TarvikOrbState::dizzy: return "Something went wrong";
    case TarvikOrbState::deliver: return "Ready to look at";
    // Adding text to one of these states would make isInformative true and the orb would no longer
    // be hidden in it.
    case TarvikOrbState::idle:
    case TarvikOrbState::look:
    case TarvikOrbState::peek: return "";
    }
    return "";
}

} // namespace tarvik

#include "TarvikMacApp/OrbPet/OrbPetView.hpp"

#include "TarvikMacApp/AgentArt/AgentArt.hpp"
#include "TarvikUI/DesignSystem/Orb.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <algorithm>
#include <cmath>

using namespace tarvik::views;

namespace {

// A drag step this wide, in points, stretches and leans the face as far as it goes.
constexpr double petFullDrift = 26;

} // namespace

TarvikOrbPetView::Stretch TarvikOrbPetView::stretch(double drift)
{
    const double d = drift / petFullDrift;
    const double m = std::min(std::abs(d), 1.0);
    return {1 + 0.16 * m, 1 - 0.11 * m, std::clamp(d, -1.0, 1.0) * 13};
}

std::string TarvikOrbPetView::tooltip(TarvikOrbState state)
{
    const std::string_view line = tarvik::spoken(state);
    return line.empty() ? "ViruviRedaro" : std::string(line);
}

View TarvikOrbPetView::body(ViewContext& context) const
{
    const auto breathing = context.state<bool>("breathing", false);
    const auto orbiting = context.state<bool>("orbiting", false);
    const bool breathes = breathing.get();
    const bool orbits = orbiting.get();
    const double drift = motion->drift.get();
    const bool held = motion->held.get();
    const bool arrived = motion->arrived.get();
    // Each motion carries its own curve, scoped to the effects it moves: the three start together
    // and must not take each other's curves.
    const Animation breath = Animation::easeInOut(3.1).repeatForever(true);
    const Animation orbit = Animation::easeInOut(5.5).repeatForever(true);

    const View shadow = Ellipse()
                            .fill(Color::black.opacity(breathes ? 0.10 : 0.16))
                            .frame({.width = breathes ? 74.0 : 62.0, .height = 12})
                            .blur(7)
                            .offset(0, 62)
                            .animation(breath, breathes);

    const auto portrait = TarvikAgentArt::image("agent-" + TarvikAgentArt::slug("orb"), "png");
    const View content = portrait ? portrait->view(true).aspectRatio(std::nullopt, ContentMode::fit)
                                  : View(TarvikOrb{state, 130});
    const Stretch shaped = stretch(drift);
    // The drag's stretch and the breath's height are two scales about the same anchor, so they
    // can move on their own curves.
    const View face = content.frame({.width = 138, .height = 138})
                          .scaleEffect(shaped.scaleX, shaped.scaleY, UnitPoint::bottom())
                          .scaleEffect(1, breathes ? 1.012 : 0.988, UnitPoint::bottom())
                          .rotationEffect(Angle::degrees(shaped.lean), UnitPoint::bottom())
                          // Stiff while the mouse holds the face, so it follows the drag; soft once it is let
                          // go, so it wobbles back upright.
                          .animation(Animation::interpolatingSpring(1, held ? 320 : 140, held ? 26 : 11, 0), drift)
                          .offset(0, breathes ? -5 : 3)
                          .animation(breath, breathes)
                          .offset(orbits ? 7 : -7, orbits ? -3 : 3)
                          .animation(orbit, orbits)
                          .rotationEffect(Angle::degrees(breathes ? 2.5 : -2.5), UnitPoint::bottom())
                          .animation(breath, breathes)
                          // The arrival fades the whole square: a fade is drawn within its view's frame,
                          // and the moves above carry the face out of its own.
                          .frame({.width = side, .height = side})
                          .scaleEffect(arrived ? 1 : 0.4, UnitPoint::center())
                          .opacity(arrived ? 1 : 0)
                          .animation(Animation::spring(0.52, 0.56, 0), arrived);

    const std::string line = tooltip(state);
    const auto shownMotion = motion;
    return ZStack({shadow, face})
        .frame({.width = side, .height = side})
        .help(line)
        .accessibilityLabel(std::string(tarvik::spoken(state)))
        .accessibilityHidden(!tarvik::isInformative(state))
        .onAppear([shownMotion, breathing, orbiting] {
            shownMotion->arrived = true;
            breathing.set(true);
            orbiting.set(true);
        });
}

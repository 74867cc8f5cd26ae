#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentArt.hpp"
#include "TarvikUI/AgentCharacters/AgentClock.hpp"
#include "TarvikViews/Canvas.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/TimelineView.hpp"

#include <algorithm>
#include <memory>

using namespace tarvik::views;

View TarvikAgentPlanet::body(ViewContext& context) const
{
    const bool reduceMotion = context.env<ReduceMotionKey>();
    const tarvik::Date now = context.frameDate();
    const tarvik::Date birth = context.state<tarvik::Date>("birth", now).get();
    // The clock follows `working` from the first appearance on; a start or stop is taken at the
    // frame that brings the change. Held outside the view's state: every frame reads it.
    const auto clock = context
                           .lazyState<std::shared_ptr<TarvikAgentClock>>(
                               "clock", [&] { return std::make_shared<TarvikAgentClock>(working, now); })
                           .get();
    clock->setRunning(working, now);

    const TarvikPlanetDetail level = detail.value_or(TarvikPlanetDetails::forSize(size));
    const bool moves = bobbing && !reduceMotion;
    // Nothing of such a figure changes from frame to frame: no bob, no work, no face to blink.
    const bool still = !moves && !working && !TarvikPlanetDetails::drawsFace(level);
    const TarvikAgentLook drawn = look;
    const auto draw = [drawn, level, moves, reduceMotion, birth, clock](tarvik::Date date) {
        return Canvas([=](GraphicsContext& graphics, Size canvas) {
            const double side = std::min(canvas.width, canvas.height);
            if (!(side > 0))
                return;
            graphics.scaleBy(side / 120, side / 120);
            const double life = reduceMotion ? 0 : date.secondsSince(birth);
            const double work = reduceMotion ? 0 : clock->time(date);
            if (moves)
                graphics.translateBy(0, TarvikPlanetMotion::bob(life, drawn.bob));
            tarvik::drawAgentFigure(drawn, graphics, life, work, level);
        });
    };
    const double side = std::max(size, 0.0);
    return View(TimelineView{
                    {.minimumInterval = 0, .paused = reduceMotion || still},
                    [draw, side](tarvik::Date date) { return draw(date).frame({.width = side, .height = side}); }})
        .accessibilityLabel(title.value_or(look.name + ", " + look.localizedRole()))
        .accessibilityValue(TarvikL10n::s(working ? "agent.status.working" : "agent.status.idle"));
}

View TarvikAgentPlanet::decorative() const
{
    return View(*this).accessibilityHidden(true);
}

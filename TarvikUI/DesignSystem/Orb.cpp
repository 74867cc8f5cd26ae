/*
 * Chooses, draws and moves the mascot. body paints one fixed figure on a canvas and hands it to
 * OrbMotion, which swings it between restPose and activePose by flipping a boolean held in view
 * state, with loop giving the tempo. A state therefore changes the movement and the accessibility
 * text but not the drawing.
 */
#include "TarvikUI/DesignSystem/Orb.hpp"

#include "TarvikUI/DesignSystem/LineDrawing.hpp"
#include "TarvikViews/Canvas.hpp"

#include <numbers>

using tarvik::views::Animation;
using State = TarvikOrbState;

// The order of the tests sets the priority, and it differs from the parameter order: finished
// comes seventh in the list but is tested third. With hasDiff, working and finished all true the
// result is celebrate. The states wave, walk and peek are not returned here.
TarvikOrbState TarvikOrb::chooseState(bool failed, bool needsAnswer, bool hasDiff, bool working, bool thinking,
                                      bool typing, bool finished, bool idleAgents)
{
    if (failed)
        return State::dizzy;
    if (needsAnswer)
        return State::confused;
    if (finished)
        return State::celebrate;
    if (hasDiff)
        return State::deliver;
    if (working)
        return State::work;
    if (thinking)
        return State::think;
    if (typing)
        return State::look;
    if (idleAgents)
        return State::sleep;
    return State::idle;
}

// Only peek rests away from neutral, so its tilt swings between -10 and 2 degrees instead of
// starting at 0.
TarvikOrb::Pose TarvikOrb::restPose(TarvikOrbState state)
{
    return state == State::peek ? Pose{1, -10, 0, 0} : Pose{};
}

// Damping keeps the loop running but shrinks it: work goes from a -6 degree tilt and 5 points of
// drift to -1.08 degrees and 0.9 points.
TarvikOrb::Pose TarvikOrb::activePose(TarvikOrbState state, bool damped)
{
    const double k = damped ? 0.18 : 1.0;
    switch (state) {
    case State::work: return {1, -6 * k, 0, 5 * k};
    case State::celebrate: return {1, 0, 0, -18 * k};
    case State::sleep: return {1 + 0.045 * k, 0, 0, 0};
    case State::confused: return {1, 10 * k, 3 * k, 0};
    // A full turn ends where it began, so the loop, which does not reverse, restarts without a
    // jump. Scaled by 0.18 it would stop at 64.8 degrees and snap back.
    case State::dizzy: return {1, 360, 0, 0};
    case State::peek: return {1, 2, 4 * k, 0};
    // Idle, look, wave, walk, think and deliver share this small lift, so what tells them apart in
    // motion is the duration in loop.
    default: return {1, 0, 0, -5 * k};
    }
}

Animation TarvikOrb::loop(TarvikOrbState state)
{
    switch (state) {
    case State::idle:
    case State::look: return Animation::easeInOut(2.6).repeatForever(true);
    case State::wave: return Animation::easeInOut(1.5).repeatForever(true);
    case State::walk: return Animation::easeInOut(0.52).repeatForever(true);
    case State::think: return Animation::easeInOut(1.6).repeatForever(true);
    case State::work: return Animation::easeInOut(0.34).repeatForever(true);
    case State::celebrate: return Animation::interpolatingSpring(1, 180, 9, 0).repeatForever(true);
    case State::sleep: return Animation::easeInOut(3.4).repeatForever(true);
    case State::confused: return Animation::easeInOut(1.1).repeatForever(true);
    case State::dizzy: return Animation::linear(1.4).repeatForever(false);
    case State::peek: return Animation::easeInOut(3.2).repeatForever(true);
    case State::deliver: return Animation::easeInOut(2.2).repeatForever(true);
    }
    // The switch names every state, so this line serves only a value outside the enumeration.
    return Animation::easeInOut(2.6).repeatForever(true);
}

namespace {

using namespace tarvik::views;

// 18 degrees, the tilt shared by the ring and the eye.
constexpr double tenthTurn = std::numbers::pi / 10;

// The loop between the rest pose and the active pose; a change of state restarts it from rest.
struct OrbMotion {
    View content;
    TarvikOrbState state;
    bool damped;

    View body(ViewContext& ctx) const
    {
        // Starts false so that the first pass shows the rest pose; onAppear then raises it, and
        // that change starts the repeating animation.
        Binding<bool> phase = ctx.state<bool>("phase", false);
        const TarvikOrb::Pose pose = phase.get() ? TarvikOrb::activePose(state, damped) : TarvikOrb::restPose(state);
        const auto restart = ctx.poster();
        return content.scaleEffect(pose.scale)
            .rotationEffect(Angle::degrees(pose.rotation))
            .offset(pose.offsetX, pose.offsetY)
            .animation(TarvikOrb::loop(state), phase.get())
            .onAppear([phase] { phase.set(true); })
            .onChange(state, std::function<void(const TarvikOrbState&, const TarvikOrbState&)>(
                                 [phase, restart](const TarvikOrbState&, const TarvikOrbState&) {
                                     // Drops to rest first and raises the flag again through the
                                     // poster. Setting both values here directly would leave phase
                                     // as it was, and the animation keyed on it would see no
                                     // change to restart from.
                                     phase.set(false);
                                     restart([phase] { phase.set(true); });
                                 }));
    }
};

} // namespace

void TarvikOrb::draw(GraphicsContext& g)
{
    const Color inkColor = ink;
    g.stroke(tarvik::line({50, 80}, {50, 94}), inkColor, tarvik::roundStroke(5.5));
    g.stroke(tarvik::line({70, 80}, {70, 94}), inkColor, tarvik::roundStroke(5.5));
    g.fill(Path::ellipse({39.5, 93, 15, 8}), inkColor);
    g.fill(Path::ellipse({65.5, 93, 15, 8}), inkColor);
    g.drawLayer([&](GraphicsContext& ring) {
        // Moving the centre (60, 60) to the origin and back makes the ring turn about its own
        // middle. The layer keeps this transform away from the shapes drawn afterwards.
        ring.translateBy(60, 60);
        ring.rotate(Angle::fromRadians(-tenthTurn));
        ring.translateBy(-60, -60);
        ring.stroke(Path::ellipse({10, 43, 100, 34}), inkColor, tarvik::roundStroke(8.5));
    });
    g.fill(Path::ellipse({31, 24, 58, 58}), inkColor);
    Path front;
    front.moveTo({23, 69});
    front.quadTo({97, 50}, {60, 84});
    g.stroke(front, inkColor, tarvik::roundStroke(8.5));
    g.drawLayer([&](GraphicsContext& eye) {
        // The pivot (60, 53) is the centre of the white ellipse. The eye must follow the disc, and
        // its parts go white, pupil, glint, or a later one would hide an earlier one.
        eye.translateBy(60, 53);
        eye.rotate(Angle::fromRadians(-tenthTurn));
        eye.translateBy(-60, -53);
        eye.fill(Path::ellipse({42, 42, 36, 22}), Color::white);
        eye.fill(Path::ellipse({54.5, 46.5, 13, 13}), inkColor);
        eye.fill(Path::ellipse({61.4, 47.9, 4.2, 4.2}), Color::white);
    });
    Path arms;
    arms.moveTo({33, 58});
    arms.quadTo({23, 76}, {21, 66});
    arms.moveTo({87, 58});
    arms.quadTo({97, 76}, {99, 66});
    g.stroke(arms, inkColor, tarvik::roundStroke(5.5));
    g.fill(Path::ellipse({18, 73, 10, 10}), inkColor);
    g.fill(Path::ellipse({92, 73, 10, 10}), inkColor);
}

View TarvikOrb::body(ViewContext& ctx) const
{
    View figure = Canvas([](GraphicsContext& g, Size s) {
                      // Width alone sets both factors, which suits the square frame: at size 60
                      // the figure is drawn at half scale.
                      g.scaleBy(s.width / designSide, s.width / designSide);
                      draw(g);
                  })
                      .frame({.width = size, .height = size})
                      .allowsHitTesting(false)
                      .accessibilityLabel(std::string(tarvik::spoken(state)));
    // States with an empty sentence are hidden, so assistive technology does not meet an element
    // without a name.
    if (!tarvik::isInformative(state))
        figure = figure.accessibilityHidden();
    return OrbMotion{figure, state, ctx.env<ReduceMotionKey>()};
}

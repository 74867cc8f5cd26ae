/*
 * Shows a text as a row of character cells and rolls the number characters that change. A new
 * value enters a queue, a drain function moves the queue's front into the displayed text, and each
 * cell compares its old and new character to choose between a roll and a plain swap. All of this
 * lives in view state, since the view structs are built anew for each value. The time wheel feeds
 * its formatted hour and minute into the same row and places two pickers below it.
 */
#include "TarvikUI/DesignSystem/AnimateDigits.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Text.hpp"

#include <cstdio>
#include <memory>

using namespace tarvik::views;

namespace {

// Text kept in view state. It has no equality on purpose: every write counts as a change, which
// also keeps GCC 12 from a false uninitialised-use warning in the state's text comparison.
struct Shown {
    std::string text;
};
// No text means that nothing is leaving, and the cell then draws a single layer.
struct Leaving {
    std::optional<std::string> text;
};

// One character of the displayed text; a number character rolls when it changes.
struct DigitCell {
    std::string character;
    bool isDigit;
    TarvikDigitRoll::Direction direction;
    // The distance, blur and scale from which a new character starts; it ends at 0, 0 and 1.
    double enterY, enterBlur, enterScale;

    // Keeps the drawn character in state, apart from the incoming one, so that a change can place
    // the old character in a second layer while the new one enters.
    View body(ViewContext& ctx) const
    {
        // Separators such as the colon return here, before any state is requested or a change
        // handler attached.
        if (!isDigit)
            return Text(character);
        Binding<Shown> shown = ctx.state<Shown>("shown", {});
        Binding<Leaving> exitChar = ctx.state<Leaving>("exitChar", {});
        Binding<double> exitOffset = ctx.state<double>("exitOffset", 0);
        Binding<double> enterOffset = ctx.state<double>("enterOffset", 0);
        Binding<double> opacity = ctx.state<double>("opacity", 1);
        Binding<double> scale = ctx.state<double>("scale", 1);
        Binding<double> blur = ctx.state<double>("blur", 0);
        Binding<bool> isFirst = ctx.state<bool>("isFirst", true);

        std::vector<View> layers;
        // This layer goes in first and the current character after it. It takes no touches and is
        // hidden from assistive technologies, so the old character is not read out beside the new
        // one.
        if (const auto leaving = exitChar.get().text)
            layers.push_back(Text(*leaving)
                                 .opacity(0)
                                 .scaleEffect(0.7)
                                 .blur(10)
                                 .offset(0, exitOffset.get())
                                 .allowsHitTesting(false)
                                 .accessibilityHidden());
        layers.push_back(Text(shown.get().text)
                             .opacity(opacity.get())
                             .scaleEffect(scale.get())
                             .blur(blur.get())
                             .offset(0, enterOffset.get()));

        const auto schedule = ctx.scheduler();
        // The handler runs after this call has returned, so it captures a copy of the cell rather
        // than a pointer to it.
        const auto cell = *this;
        return ZStack(std::move(layers))
            .onAppear([shown, c = character] { shown.set({c}); })
            .onChange(character, std::function<void(const std::string&, const std::string&)>(
                                     [=](const std::string& from, const std::string& to) {
                                         if (isFirst.get()) {
                                             // The first change a cell sees is shown at once.
                                             isFirst.set(false);
                                             shown.set({to});
                                             return;
                                         }
                                         // A roll needs a number to move out. Without one, or
                                         // without a real change, the character is swapped with no
                                         // motion.
                                         if (from == to || !TarvikDigitRoll::isAllNumbers(from)) {
                                             shown.set({to});
                                             return;
                                         }
                                         // The two characters travel the same way: with enterY 28
                                         // and a roll up, the old one goes from 0 to -28 while the
                                         // new one goes from 28 to 0. A roll down flips both
                                         // signs.
                                         const bool up = TarvikDigitRoll::rollsUp(cell.direction, from, to);
                                         exitChar.set({from});
                                         exitOffset.set(0);
                                         withAnimation(Animation::spring(0.38, 0.72, 0),
                                                       [&] { exitOffset.set(up ? -cell.enterY : cell.enterY); });
                                         shown.set({to});
                                         // The starting values are set outside withAnimation and
                                         // the resting values inside it, so only the way back to
                                         // rest is given the spring. Swapping the two steps would
                                         // leave the new character invisible at its starting
                                         // offset.
                                         enterOffset.set(up ? cell.enterY : -cell.enterY);
                                         opacity.set(0);
                                         scale.set(cell.enterScale);
                                         blur.set(cell.enterBlur);
                                         withAnimation(Animation::spring(0.42, 0.62, 0), [&] {
                                             enterOffset.set(0);
                                             opacity.set(1);
                                             scale.set(1);
                                             blur.set(0);
                                         });
                                         // The delay equals the response of the exit spring above;
                                         // clearing the state removes the leaving layer.
                                         schedule(0.38, [exitChar] { exitChar.set({}); });
                                     }));
    }
};

} // namespace

// Draws the displayed text, not the incoming value, which reaches the screen only by way of the
// queue.
View TarvikAnimateDigits::body(ViewContext& ctx) const
{
    // The displayed text is empty until the view appears and takes the first value directly,
    // without queueing. The animating flag is true while a drain chain is running, and keeps a
    // second chain from starting.
    Binding<Shown> displayed = ctx.state<Shown>("displayed", {});
    Binding<std::vector<std::string>> queue = ctx.state<std::vector<std::string>>("queue", {});
    Binding<bool> animating = ctx.state<bool>("animating", false);

    std::vector<View> cells;
    const std::string text = displayed.get().text;
    // Splitting by grapheme rather than by byte keeps a character of several bytes in one cell.
    const auto characters = tarvik::text::graphemes(text);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string c(characters[i]);
        // A cell is identified by its position, so it keeps its state when its character changes,
        // which is what lets it roll. From 12:58 to 12:59 only the cell with id 4 sees a change.
        cells.push_back(View(DigitCell{c, TarvikDigitRoll::isNumber(c), direction, enterY, enterBlur, enterScale})
                            .id(static_cast<long long>(i)));
    }

    // Works the queue off one value at a time, each shown for at least the delay.
    const auto schedule = ctx.scheduler();
    const double delay = animationDelay;
    auto drain = std::make_shared<std::function<void()>>();
    // The function refers to itself through a weak pointer, because a shared one would form a
    // cycle and never be freed. The change handler and each scheduled step hold the strong
    // references.
    std::weak_ptr<std::function<void()>> weakDrain = drain;
    *drain = [queue, displayed, animating, schedule, delay, drain = weakDrain] {
        auto waiting = queue.get();
        // The flag is cleared one step after the last value was shown, so that value gets its full
        // delay too. If A and B are queued at a delay of 0.08, A shows at 0, B at 0.08, and the
        // chain ends at 0.16 if nothing more arrives.
        if (waiting.empty()) {
            animating.set(false);
            return;
        }
        animating.set(true);
        displayed.set({waiting.front()});
        waiting.erase(waiting.begin());
        // The queue is read as a copy, so the shortened list must be written back before the next
        // step reads it.
        queue.set(waiting);
        if (auto next = drain.lock())
            schedule(delay, [next] { (*next)(); });
    };

    return HStack({.spacing = gap}, std::move(cells))
        .monospacedDigit()
        .onAppear([displayed, v = value] { displayed.set({v}); })
        .onChange(value, std::function<void(const std::string&, const std::string&)>(
                             [displayed, queue, animating, drain](const std::string&, const std::string& v) {
                                 if (v == displayed.get().text)
                                     return;
                                 auto waiting = queue.get();
                                 waiting.push_back(v);
                                 queue.set(waiting);
                                 // A running chain will find the new value in the queue by itself;
                                 // only an idle one has to be started, and it shows the value at
                                 // once.
                                 if (!animating.get())
                                     (*drain)();
                             }));
}

// The pickers write to the hour and minute bindings, and the digits are formatted from those same
// bindings.
View TarvikTimeWheel::body(ViewContext& ctx) const
{
    // Builds the options from 0 to count - 1, with two-digit labels but plain numbers as tags: 7
    // is labelled 07 and tagged 7.
    auto choices = [](int count) {
        std::vector<View> options;
        for (int i = 0; i < count; ++i) {
            char label[12]; // room for any int, which an unoptimised build cannot rule out
            std::snprintf(label, sizeof label, "%02d", i);
            options.push_back(Text(label).tag(static_cast<long long>(i)));
        }
        return options;
    };
    // Also used as the accessibility label, which therefore gives the full new time even while the
    // digits are still rolling towards it.
    const std::string shown = display();
    View digits = View(TarvikAnimateDigits{shown, 2, TarvikDigitRoll::Direction::dynamic, 28, 8, 0.7, 0.08})
                      .font(Font::system(44, Font::Weight::semibold, Font::Design::rounded))
                      .foregroundStyle(tarvik::themed(ctx, TarvikTokens::Colors::textPrimary()))
                      .frame({.maxWidth = infinity})
                      .padding(Edge::vertical, 8)
                      .accessibilityLabel(shown);
    // The mask is opaque between 20 % and 80 % of the height. At 140 points, the top and bottom 28
    // points fade out.
    View pickers = HStack({.spacing = 0},
                          {Picker("", hour, choices(24)).frame({.maxWidth = infinity}).clipped(),
                           Text(":")
                               .font(Font::system(28, Font::Weight::semibold, Font::Design::rounded))
                               .foregroundColor(tarvik::themed(ctx, TarvikTokens::Colors::textSecondary())),
                           Picker("", minute, choices(60)).frame({.maxWidth = infinity}).clipped()})
                       .frame({.height = 140})
                       .mask(View(LinearGradient{
                           Gradient{{{Color::clear, 0}, {Color::black, 0.2}, {Color::black, 0.8}, {Color::clear, 1}}},
                           UnitPoint::top(), UnitPoint::bottom()}));
    return VStack({.spacing = 12}, {digits, pickers});
}

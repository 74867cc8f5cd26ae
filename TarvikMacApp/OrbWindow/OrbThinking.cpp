#include "TarvikMacApp/OrbWindow/OrbThinking.hpp"

#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View TarvikOrbThinking::body(ViewContext& context) const
{
    // In units of the label's width: at -0.6 the band lies wholly before the leading edge, at 1.1
    // wholly past the trailing one.
    auto phase = context.state<double>("phase", -0.6);
    auto width = context.state<double>("width", 0);
    const auto word = [this] {
        return Text(label).font(tarvik::views::Font::system(13, tarvik::views::Font::Weight::medium));
    };
    const LinearGradient gradient{
        .gradient = {.stops = {{Color::clear, 0}, {Dad::ink.opacity(0.85), 0.5}, {Color::clear, 1}}},
        .startPoint = UnitPoint::leading(),
        .endPoint = UnitPoint::trailing()};
    View band = View(gradient)
                    .frame({.width = width.get() * 0.55})
                    .offset(phase.get() * width.get(), 0)
                    .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::leading});
    return word()
        .foregroundColor(Dad::inkTertiary)
        .overlay(band.mask(word()))
        .fixedSize()
        .accessibilityLabel("Writing a reply")
        .onSizeChange([width, phase, start = context.scheduler()](Size size) {
            const bool firstShown = width.get() == 0;
            width.set(size.width);
            // The sweep starts once the word has its width, so that it runs across the word
            // rather than from where a width of nothing put it.
            if (firstShown)
                start(0, [phase] {
                    withAnimation(Animation::linear(1.6).repeatForever(false), [phase] { phase.set(1.1); });
                });
        });
}
